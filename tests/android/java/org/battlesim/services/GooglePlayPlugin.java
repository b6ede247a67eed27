package org.battlesim.services;

import org.battlesim.engine.NativeMessages;
import org.battlesim.test.Recorder;

/** Stand-in for the game-services plugin: records calls and signs in from a thread. */
public final class GooglePlayPlugin {
  private static final GooglePlayPlugin plugin = new GooglePlayPlugin();
  private String handler = "";
  private volatile boolean signedIn = false;

  public static GooglePlayPlugin instance() {
    Recorder.record("instance");
    return plugin;
  }

  public static void reset() { plugin.signedIn = false; }

  public void SetCallbackHandlerName(String name) {
    Recorder.record("SetCallbackHandlerName", name);
    handler = name;
  }

  public boolean isSignedIn() {
    Recorder.record("isSignedIn");
    return signedIn;
  }

  public void beginSignIn() throws InterruptedException {
    Recorder.record("beginSignIn");
    Thread t = new Thread(() -> {
      signedIn = true;
      NativeMessages.send(handler, "onSignInSucceededEventListener", "");
    });
    t.start();
    t.join();
  }

  public void ShowAchievements() { Recorder.record("ShowAchievements"); }
  public void ShowScore(String board) { Recorder.record("ShowScore", board); }
  public void UnlockAchievement(String id) { Recorder.record("UnlockAchievement", id); }
  /** Returns a result that the wrapper does not read. */
  public boolean SubmitScore(String board, int score) {
    Recorder.record("SubmitScore", board, score);
    return true;
  }
}
