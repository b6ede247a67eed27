package android.os;

/** Compile-time stand-in for Android's Bundle. */
public final class Bundle {}
