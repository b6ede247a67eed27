package org.battlesim.engine;

import android.app.Activity;

/**
 * The engine's Android player class: the game's ad bridge reads the activity that receives its
 * calls from the static field {@code currentActivity}.
 */
public final class GamePlayer {
  private GamePlayer() {}

  /** The running activity; set before the native game starts. */
  public static volatile Activity currentActivity;
}
