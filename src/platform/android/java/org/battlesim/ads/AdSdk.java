package org.battlesim.ads;

import org.battlesim.engine.NativeMessages;

/**
 * The ad SDK as the game's activity hands it the game's calls: one method per call of the game's
 * ad bridge, with the same name and arguments. Called on the game's thread; an SDK that needs
 * the UI thread posts there. Its callback messages go to the scene object "SDKManager" through
 * {@link NativeMessages#send}.
 *
 * <p>The defaults stand for a build without an SDK. Nothing is shown, and every show that the
 * game waits for (interstitials, which pause the game, and reward videos) is answered at once as
 * a failure, which the game handles like a close: no paused game waits for an ad that never
 * comes. Banners and patches are not awaited and get no answer.
 */
public interface AdSdk {
  /** The SDK of a build without one. */
  AdSdk NONE = new AdSdk() {};

  /** {@link #NONE}, for callers that reach static members by method only. */
  static AdSdk none() {
    return NONE;
  }

  /** The callback message for slot {@code param} with type code {@code type}. */
  static String message(String type, int param, String msg) {
    return "{\"type\":\"" + type + "\",\"param\":\"" + param + "\",\"msg\":\"" + msg + "\"}";
  }

  /** Answers a show of slot {@code param} as failed: no SDK is there to show it. */
  static void answerFailed(String type, int param) {
    NativeMessages.send("SDKManager", "onAdFailed", message(type, param, "no ad SDK"));
  }

  default void initBanner(String adId, String openId, int param, int limit) {}
  default void initInterstitialAd(String adId, String openId, int param, int limit) {}
  default void initWaterFallBannerAd(String adId, String openId, int param, int limit) {}
  default void initWaterFallInterstitialAd(String adId, String openId, int param, int limit) {}
  default void initWaterFallRewardAd(String adId, String openId, int param, int limit) {}
  default void initWaterFallFloatIconAd(String adId, String openId, int param, int limit) {}
  default void initWaterFallPatchAd(String adId, String openId, int param, int limit) {}
  default void initSpecAd(String adId, String openId, int param, int limit) {}
  default void initFullVideo(String adId, String openId, int param, int limit) {}

  default void showBanner(int param) {}
  default void closeBanner(int param) {}
  default void showWaterFallBannerAd(int param) {}
  default void closeWaterFallBannerAd(int param) {}
  default void showInterstitialAd(int param) { answerFailed("30", param); }
  default void showWaterFallInterstitialAd(int param) { answerFailed("120", param); }
  default void closeWaterFallInterstitialAd(int param) {}
  default void showWaterFallRewardAd(int param) { answerFailed("140", param); }
  default void showWaterFallFloatIconAd(int param) {}
  default void closeWaterFallFloatIconAd(int param) {}
  default void showWaterFallPatchAd(int param) {}
  default void closeWaterFallPatchAd(int param) {}
  default void showSpecAd(int param) {}
  default void showFullVideo(int param) { answerFailed("30", param); }

  /** The back key in the game; true when the SDK took it (an exit dialog), else the game ends. */
  default boolean onQuitGame() { return false; }
  /** The page of more games ({@code page} is 3); nothing without an SDK. */
  default void jump(int page) {}
}
