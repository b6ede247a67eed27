package org.battlesim.game;

import android.os.Bundle;
import org.battlesim.ads.AdSdk;
import org.battlesim.engine.GamePlayer;
import org.libsdl.app.SDLActivity;

/**
 * The game's activity. SDL's glue loads the native libraries and runs the game's main on a
 * thread of its own; the game's ad bridge calls the methods below (names and arguments fixed by
 * the bridge), which hand each call to the ad SDK.
 */
public class GameActivity extends SDLActivity {
  private AdSdk ads = AdSdk.NONE;

  /** The ad SDK that the calls go to; a build with the publisher's SDK returns its adapter. */
  protected AdSdk makeAdSdk() {
    return AdSdk.NONE;
  }

  @Override
  protected String[] getLibraries() {
    return new String[] {"SDL2", "SDL2_mixer", "main"};
  }

  /** The game's command line: its assets are the APK's own, read from inside the archive. */
  @Override
  protected String[] getArguments() {
    return new String[] {"--assets", getPackageResourcePath()};
  }

  @Override
  protected void onCreate(Bundle savedInstanceState) {
    ads = makeAdSdk();
    // Before SDL starts the game, whose ad bridge reads it at its set-up.
    GamePlayer.currentActivity = this;
    super.onCreate(savedInstanceState);
  }

  @Override
  protected void onDestroy() {
    if (GamePlayer.currentActivity == this) GamePlayer.currentActivity = null;
    super.onDestroy();
  }

  public void initBanner(String adId, String openId, int param, int limit) {
    ads.initBanner(adId, openId, param, limit);
  }
  public void initInterstitialAd(String adId, String openId, int param, int limit) {
    ads.initInterstitialAd(adId, openId, param, limit);
  }
  public void initWaterFallBannerAd(String adId, String openId, int param, int limit) {
    ads.initWaterFallBannerAd(adId, openId, param, limit);
  }
  public void initWaterFallInterstitialAd(String adId, String openId, int param, int limit) {
    ads.initWaterFallInterstitialAd(adId, openId, param, limit);
  }
  public void initWaterFallRewardAd(String adId, String openId, int param, int limit) {
    ads.initWaterFallRewardAd(adId, openId, param, limit);
  }
  public void initWaterFallFloatIconAd(String adId, String openId, int param, int limit) {
    ads.initWaterFallFloatIconAd(adId, openId, param, limit);
  }
  public void initWaterFallPatchAd(String adId, String openId, int param, int limit) {
    ads.initWaterFallPatchAd(adId, openId, param, limit);
  }
  public void initSpecAd(String adId, String openId, int param, int limit) {
    ads.initSpecAd(adId, openId, param, limit);
  }
  public void initFullVideo(String adId, String openId, int param, int limit) {
    ads.initFullVideo(adId, openId, param, limit);
  }

  public void showBanner(int param) { ads.showBanner(param); }
  public void closeBanner(int param) { ads.closeBanner(param); }
  public void showWaterFallBannerAd(int param) { ads.showWaterFallBannerAd(param); }
  public void closeWaterFallBannerAd(int param) { ads.closeWaterFallBannerAd(param); }
  public void showInterstitialAd(int param) { ads.showInterstitialAd(param); }
  public void showWaterFallInterstitialAd(int param) { ads.showWaterFallInterstitialAd(param); }
  public void closeWaterFallInterstitialAd(int param) { ads.closeWaterFallInterstitialAd(param); }
  public void showWaterFallRewardAd(int param) { ads.showWaterFallRewardAd(param); }
  public void showWaterFallFloatIconAd(int param) { ads.showWaterFallFloatIconAd(param); }
  public void closeWaterFallFloatIconAd(int param) { ads.closeWaterFallFloatIconAd(param); }
  public void showWaterFallPatchAd(int param) { ads.showWaterFallPatchAd(param); }
  public void closeWaterFallPatchAd(int param) { ads.closeWaterFallPatchAd(param); }
  public void showSpecAd(int param) { ads.showSpecAd(param); }
  public void showFullVideo(int param) { ads.showFullVideo(param); }

  /** The back key in the game: the SDK's exit dialog, or without one the game ends. */
  public void onQuitGame() {
    if (!ads.onQuitGame()) runOnUiThread(this::finish);
  }

  public void jump(int page) { ads.jump(page); }
}
