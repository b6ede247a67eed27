package android.app;

import android.os.Bundle;

/** Compile-time stand-in: the members of Android's Activity that the app's sources use. */
public class Activity {
  protected void onCreate(Bundle savedInstanceState) {}
  protected void onDestroy() {}
  public void finish() {}
  public String getPackageResourcePath() { return ""; }
  public final void runOnUiThread(Runnable action) { action.run(); }
}
