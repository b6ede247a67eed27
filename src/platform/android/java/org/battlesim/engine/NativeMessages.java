package org.battlesim.engine;

/**
 * The Java side's way into the game: a message (object, method, text) for a named scene object.
 * Callable from any thread; the game delivers it on its main thread at the start of the next
 * frame. The native method is registered by the game's JNI bridge.
 */
public final class NativeMessages {
  private NativeMessages() {}

  /** Sends {@code text} to the method {@code method} of the scene object {@code object}. */
  public static native void send(String object, String method, String text);
}
