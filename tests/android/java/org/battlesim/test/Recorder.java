package org.battlesim.test;

import java.util.ArrayList;
import java.util.List;

/** The calls that reached the Java stand-ins, as "method(args)" lines, taken by the tests. */
public final class Recorder {
  private Recorder() {}

  private static final List<String> calls = new ArrayList<>();

  public static synchronized void record(String method, Object... args) {
    StringBuilder line = new StringBuilder(method).append('(');
    for (int i = 0; i < args.length; ++i) {
      if (i > 0) line.append(", ");
      if (args[i] instanceof String) line.append('"').append(args[i]).append('"');
      else line.append(args[i]);
    }
    calls.add(line.append(')').toString());
  }

  /** Every call since the last take, one per line. */
  public static synchronized String take() {
    String all = String.join("\n", calls);
    calls.clear();
    return all;
  }
}
