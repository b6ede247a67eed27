package org.libsdl.app;

import android.app.Activity;
import android.os.Bundle;

/** Compile-time stand-in: the members of SDL2's SDLActivity that the game's activity overrides. */
public class SDLActivity extends Activity {
  protected String[] getLibraries() { return new String[] {"SDL2", "main"}; }
  protected String[] getArguments() { return new String[0]; }
  @Override
  protected void onCreate(Bundle savedInstanceState) {}
  @Override
  protected void onDestroy() {}
}
