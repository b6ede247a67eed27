package org.battlesim.test;

import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.List;
import org.battlesim.engine.GamePlayer;
import org.battlesim.engine.NativeMessages;

/**
 * Stand-in for the activity that carries the ad SDK: records every call and, when asked,
 * answers shows with the SDK's callback messages from a thread of its own.
 */
public class TestActivity {
  /** Whether shows are answered (a close, or a completion for reward videos). */
  public static volatile boolean answer = false;
  private static long counted = 0;
  private static final List<WeakReference<String>> samples = new ArrayList<>();

  private static String message(String type, int param) {
    return "{\"type\":\"" + type + "\",\"param\":\"" + param + "\",\"msg\":\"\"}";
  }

  private static void answerLater(String method, String type, int param) {
    if (!answer) return;
    Thread t = new Thread(() -> NativeMessages.send("SDKManager", method, message(type, param)));
    t.start();
  }

  public void initBanner(String adId, String openId, int param, int limit) {
    Recorder.record("initBanner", adId, openId, param, limit);
  }
  public void initInterstitialAd(String adId, String openId, int param, int limit) {
    Recorder.record("initInterstitialAd", adId, openId, param, limit);
  }
  public void initWaterFallBannerAd(String adId, String openId, int param, int limit) {
    Recorder.record("initWaterFallBannerAd", adId, openId, param, limit);
  }
  public void initWaterFallInterstitialAd(String adId, String openId, int param, int limit) {
    Recorder.record("initWaterFallInterstitialAd", adId, openId, param, limit);
  }
  public void initWaterFallRewardAd(String adId, String openId, int param, int limit) {
    Recorder.record("initWaterFallRewardAd", adId, openId, param, limit);
  }
  public void initWaterFallFloatIconAd(String adId, String openId, int param, int limit) {
    Recorder.record("initWaterFallFloatIconAd", adId, openId, param, limit);
  }
  public void initWaterFallPatchAd(String adId, String openId, int param, int limit) {
    Recorder.record("initWaterFallPatchAd", adId, openId, param, limit);
  }
  public void initSpecAd(String adId, String openId, int param, int limit) {
    Recorder.record("initSpecAd", adId, openId, param, limit);
  }
  public void initFullVideo(String adId, String openId, int param, int limit) {
    Recorder.record("initFullVideo", adId, openId, param, limit);
  }

  public void showBanner(int param) { Recorder.record("showBanner", param); }
  public void closeBanner(int param) { Recorder.record("closeBanner", param); }
  public void showWaterFallBannerAd(int param) { Recorder.record("showWaterFallBannerAd", param); }
  public void closeWaterFallBannerAd(int param) { Recorder.record("closeWaterFallBannerAd", param); }
  public void showInterstitialAd(int param) {
    Recorder.record("showInterstitialAd", param);
    answerLater("onAdClose", "30", param);
  }
  public void showWaterFallInterstitialAd(int param) {
    Recorder.record("showWaterFallInterstitialAd", param);
    answerLater("onAdClose", "120", param);
  }
  public void closeWaterFallInterstitialAd(int param) {
    Recorder.record("closeWaterFallInterstitialAd", param);
  }
  public void showWaterFallRewardAd(int param) {
    Recorder.record("showWaterFallRewardAd", param);
    answerLater("onAdComplete", "140", param);
  }
  public void showWaterFallFloatIconAd(int param) { Recorder.record("showWaterFallFloatIconAd", param); }
  public void closeWaterFallFloatIconAd(int param) { Recorder.record("closeWaterFallFloatIconAd", param); }
  public void showWaterFallPatchAd(int param) { Recorder.record("showWaterFallPatchAd", param); }
  public void closeWaterFallPatchAd(int param) { Recorder.record("closeWaterFallPatchAd", param); }
  public void showSpecAd(int param) { Recorder.record("showSpecAd", param); }
  public void showFullVideo(int param) { Recorder.record("showFullVideo", param); }
  public void onQuitGame() { Recorder.record("onQuitGame"); }
  public void jump(int page) { Recorder.record("jump", page); }

  // ---- for the bridge's own tests ----

  /** Throws, as a broken SDK method would. */
  public void explode(String why) { throw new IllegalStateException(why); }

  /** Throws instead of answering. */
  public boolean explodeBool(String why) { throw new IllegalStateException(why); }

  /** Throws instead of returning an object. */
  public static Object explodeObject(String why) { throw new IllegalArgumentException(why); }

  /** The current activity, as a static method that returns an object. */
  public static TestActivity current() { return GamePlayer.currentActivity; }

  /** Number of threads the VM knows, the native threads attached to it included. */
  public static int threadCount() { return Thread.getAllStackTraces().size(); }

  private static Thread flood;

  /** Starts a thread that sends {@code count} messages numbered from 0, and returns at once. */
  public void startFlood(String object, String method, int count) {
    flood = new Thread(() -> {
      for (int i = 0; i < count; ++i) NativeMessages.send(object, method, Integer.toString(i));
    });
    flood.start();
  }

  /** Waits for the thread of startFlood. */
  public void joinFlood() throws InterruptedException { flood.join(); }

  /** Counts calls; every 5000th argument is watched through a weak reference. */
  public void count(String text, int n) {
    counted += n;
    if (counted % 5000 == 0) samples.add(new WeakReference<>(text));
  }

  public boolean countIs(int n) { return counted == n; }

  public void resetCount() {
    counted = 0;
    samples.clear();
  }

  /** Whether the watched arguments were all collected: nothing, native side included, holds them. */
  public boolean samplesCollected() {
    System.gc();
    System.gc();
    boolean all = !samples.isEmpty();
    for (WeakReference<String> r : samples) all = all && r.get() == null;
    samples.clear();
    return all;
  }

  /** Whether {@code text} is exactly the level title with an emoji, checked in Java. */
  public boolean isLevelTitle(String text) {
    return text.equals("\u7b2c 1 \u5173 \ud83d\ude00") && text.length() == 8
        && text.codePointCount(0, text.length()) == 7;
  }

  /** Sends {@code text} back to {@code method} of {@code object} from a new thread, and waits. */
  public void sendFromThread(String object, String method, String text) throws InterruptedException {
    Thread t = new Thread(() -> NativeMessages.send(object, method, text));
    t.start();
    t.join();
  }
}
