package org.battlesim.engine;

import org.battlesim.test.TestActivity;

/** Stand-in for the engine's Android player class: its static field is the current activity. */
public final class GamePlayer {
  private GamePlayer() {}

  public static TestActivity currentActivity = new TestActivity();
}
