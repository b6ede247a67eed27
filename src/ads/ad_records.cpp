/*
 * Loads ad records from a channel's folder of JSON files and gives a slot number to those that
 * come without one. Loading starts a record from the channel's defaults, lets readAdData overlay
 * the members found in the file, and then hands the accepted records to assignSlotNumbers together
 * with their file names and texts. Both readers go through RecordReader, which keeps the current
 * value for an absent member and gathers failures in its FieldReader. They fill a copy and assign
 * it to the output at the end, so a refused file leaves the caller's value as it was.
 */
#include "ads/ad_records.h"

#include <filesystem>
#include <limits>
#include <set>

#include "platform/core/log.h"

namespace bs {

using VykType::Channel;
using VykType::InitAdType;
using VykType::ShowAdType;

const std::string VykConfig::Version = "Version-3.1.2";

// Takes over the slot number and the timing, pause, refresh and scene settings. Ids, keys, style
// and position stay as they are in the target.
void VykShowAD::copyShared(const AdData& ad) {
  param = ad.param;
  isFirst = ad.isFirst;
  isInterval = ad.isInterval;
  interval = ad.interval;
  stopInterval = ad.stopInterval;
  isPause = ad.isPause;
  isCD = ad.isCD;
  CDTime = ad.CDTime;
  stopCDTime = ad.stopCDTime;
  isDealyTime = ad.isDealyTime;
  delayTime = ad.delayTime;
  isRefresh = ad.isRefresh;
  refreshTime = ad.refreshTime;
  isRemoveKey = ad.isRemoveKey;
  removeKey = ad.removeKey;
  isBannerRefreshForScene = ad.isBannerRefreshForScene;
  sceneName = ad.sceneName;
}

// Only a type of 1 means show; 0, 2 or any other number selects the close action. Kinds without a
// close action ignore type, so initRewardVideo with 0 still gives showRewardVideo.
ShowAdType VykEditorTools::GetTyep(InitAdType initType, int type) {
  const bool show = type == 1;
  switch (initType) {
    case InitAdType::initBanner:
      return show ? ShowAdType::showBanner : ShowAdType::closeBanner;
    case InitAdType::initInterstitialAd:
      return ShowAdType::showInterstitialAd;
    case InitAdType::initNativeBanner:
      return show ? ShowAdType::showNativeBanner : ShowAdType::closeNativeBanner;
    case InitAdType::initNativeInterstitialAd:
      return ShowAdType::showNativeInterstitialAd;
    case InitAdType::initRewardVideo:
      return ShowAdType::showRewardVideo;
    case InitAdType::initNativePatch:
      return show ? ShowAdType::showNativePatch : ShowAdType::closeNativePatch;
    case InitAdType::initNativeInterstitialTemplate:
      return ShowAdType::showNativeInterstitialTemplate;
    case InitAdType::initNativeBannerTemplate:
      return show ? ShowAdType::showNativeBannerTemplate : ShowAdType::closeNativeBannerTemplate;
    case InitAdType::initIcon:
      return ShowAdType::showIcon;
    case InitAdType::initFullVideo:
      return ShowAdType::showFullVideo;
    case InitAdType::initInterstitialVideoAd:
      return ShowAdType::showInterstitialVideoAd;
  }
  // Reached only by a value outside the enumerators, for example one cast from a stray number.
  return ShowAdType::showBanner;
}

namespace {

// Typed reads of one record object that keep the current value when a member is absent.
class RecordReader {
 public:
  RecordReader(const std::string& file, const Json& object) : r_(file, object) {}

  void text(std::string_view field, std::string& v) { v = r_.string(field, v); }
  void flag(std::string_view field, bool& v) { v = r_.boolean(field, v); }
  void number(std::string_view field, float& v) {
    const double d = r_.number(field, static_cast<double>(v));
    // The range is checked on the double, before narrowing to float. A value out of range leaves v
    // unchanged.
    if (d < 0 || d > 1e7)
      r_.fail(field, "expected seconds from 0 to 10000000");
    else
      v = static_cast<float>(d);
  }
  // Reads 64 bits wide so that a number too large for int is refused instead of wrapped:
  // 3000000000 fails here and v keeps its value.
  void integer(std::string_view field, int& v, int64_t min = std::numeric_limits<int32_t>::min()) {
    const int64_t i = r_.integer(field, v);
    if (i < min || i > std::numeric_limits<int32_t>::max())
      r_.fail(field, "expected a whole number from " + std::to_string(min) + " to " +
                         std::to_string(std::numeric_limits<int32_t>::max()));
    else
      v = static_cast<int>(i);
  }
  // An enumeration member: a value name ("initBanner") or its number (0).
  template <class E>
  void enumeration(std::string_view field, E& v) {
    if (!r_.has(field)) return;
    const Json& j = object()->at(std::string(field));
    std::optional<E> parsed;
    // Unsigned values above INT64_MAX are kept out because the conversion to int64_t would wrap:
    // 18446744073709551615 would arrive as -1. They leave parsed empty and are refused below like
    // an unknown name.
    if (j.is_string())
      parsed = VykType::fromName<E>(j.get<std::string>());
    else if (j.is_number_integer() &&
             (!j.is_number_unsigned() || j.get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX)))
      parsed = VykType::fromNumber<E>(j.get<int64_t>());
    if (!parsed) {
      std::string known;
      for (auto n : VykType::names<E>()) known += (known.empty() ? "" : ", ") + std::string(n);
      r_.fail(field, "expected one of " + known + " (or its number), found " + shortJson(j));
      return;
    }
    v = *parsed;
  }
  // Logs a warning for a member that is not in the list, such as a misspelt one, but does not make
  // the read fail.
  void unknownMembers(std::initializer_list<std::string_view> known, const std::string& file) {
    if (!object()->is_object()) return;
    for (auto it = object()->begin(); it != object()->end(); ++it) {
      bool found = false;
      for (auto k : known) found = found || k == it.key();
      if (!found) engineLog().warning(AssetError{file, it.key(), "unknown field, ignored"}.text());
    }
  }
  FieldReader& reader() { return r_; }
  // Must be called before enumeration() or unknownMembers(), which read through this pointer. The
  // JSON object is not owned and has to outlive the reader.
  void setObject(const Json& o) { object_ = &o; }

 private:
  const Json* object() const { return object_; }
  FieldReader r_;
  const Json* object_ = nullptr;
};

}  // namespace

bool readAdData(const std::string& file, const Json& object, AdData& out, AssetError& error) {
  RecordReader r(file, object);
  r.setObject(object);
  if (!r.reader().ok()) {
    error = r.reader().error();
    return false;
  }
  // The copy carries the caller's defaults, which remain for members the file leaves out.
  AdData d = out;
  if (object.contains("channel")) {
    Channel stored = d.channel;
    // An unknown channel name still counts as a failure, even though the parsed value is dropped.
    r.enumeration("channel", stored);  // checked, but the folder decides the channel
  }
  r.enumeration("adType", d.adType);
  r.text("showKey", d.showKey);
  r.text("closeKey", d.closeKey);
  r.text("openId", d.openId);
  r.integer("param", d.param);
  r.integer("limit", d.limit);
  r.text("style", d.style);
  r.text("adId", d.adId);
  r.text("testAdId", d.testAdId);
  r.flag("isFirst", d.isFirst);
  r.flag("isInterval", d.isInterval);
  // Durations pass a minimum of 0, while param and limit may be negative.
  r.integer("interval", d.interval, 0);
  r.flag("stopInterval", d.stopInterval);
  r.flag("isPause", d.isPause);
  r.flag("isCD", d.isCD);
  r.integer("CDTime", d.CDTime, 0);
  r.flag("stopCDTime", d.stopCDTime);
  r.flag("isDealyTime", d.isDealyTime);
  r.integer("delayTime", d.delayTime, 0);
  r.flag("isRefresh", d.isRefresh);
  r.integer("refreshTime", d.refreshTime, 0);
  r.flag("isRemoveKey", d.isRemoveKey);
  r.text("removeKey", d.removeKey);
  r.flag("isBannerRefreshForScene", d.isBannerRefreshForScene);
  r.text("sceneName", d.sceneName);
  r.text("height", d.height);
  r.text("width", d.width);
  r.enumeration("alignAdType", d.alignAdType);
  r.text("top", d.top);
  r.text("left", d.left);
  r.text("bottom", d.bottom);
  r.text("right", d.right);
  // Failures from all the reads above are checked once here, so a refused record gets no
  // unknown-field warnings.
  if (!r.reader().ok()) {
    error = r.reader().error();
    return false;
  }
  r.unknownMembers(
      {"channel",   "adType",      "showKey",     "closeKey",     "openId",
       "param",     "limit",       "style",       "adId",         "testAdId",
       "isFirst",   "isInterval",  "interval",    "stopInterval", "isPause",
       "isCD",      "CDTime",      "stopCDTime",  "isDealyTime",  "delayTime",
       "isRefresh", "refreshTime", "isRemoveKey", "removeKey",    "isBannerRefreshForScene",
       "sceneName", "height",      "width",       "alignAdType",  "top",
       "left",      "bottom",      "right"},
      file);
  out = d;
  return true;
}

bool readAdEditor(const std::string& file, const Json& object, VykAdEditor& out,
                  AssetError& error) {
  RecordReader r(file, object);
  r.setObject(object);
  VykAdEditor e = out;
  if (r.reader().ok()) {
    r.enumeration("channel", e.channel);
    r.flag("isTest", e.isTest);
    r.flag("isRefresh", e.isRefresh);
    r.number("setBannerIntervalTime", e.setBannerIntervalTime);
    r.flag("testAds", e.testAds);
    r.flag("isLog", e.isLog);
  }
  if (!r.reader().ok()) {
    error = r.reader().error();
    return false;
  }
  r.unknownMembers({"channel", "isTest", "isRefresh", "setBannerIntervalTime", "testAds", "isLog"},
                   file);
  out = e;
  return true;
}

namespace {

// Passing an earlier result as h continues that hash, so hashing "a" and then "b" equals hashing
// "ab". The unsigned char keeps bytes above 127 from being sign-extended.
uint32_t fnv1a(std::string_view text, uint32_t h = 2166136261u) {
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// Generated numbers skip this slot; a record that states it in its own param keeps it.
constexpr int kFloatIconSlot = 2740;

}  // namespace

// The three lists run in parallel by index, and a missing name or text hashes as empty. The same
// records in the same order get the same numbers; order matters when two hashes collide, as the
// later record moves on.
void assignSlotNumbers(std::vector<AdData>& records, const std::vector<std::string>& fileNames,
                       const std::vector<std::string>& jsonTexts) {
  std::set<int> used;
  // Stated numbers are reserved first, so that a generated one cannot take the number of a record
  // further down the list.
  for (const AdData& d : records)
    if (d.param != 0) used.insert(d.param);
  for (size_t i = 0; i < records.size(); ++i) {
    AdData& d = records[i];
    if (d.param != 0) continue;
    uint32_t h = fnv1a(VykType::nameOf(d.channel));
    // The separators mark where one part ends: without them, file "ab" with text "c" would hash
    // like file "a" with text "bc".
    h = fnv1a("/", h);
    h = fnv1a(i < fileNames.size() ? fileNames[i] : std::string(), h);
    h = fnv1a("\n", h);
    h = fnv1a(i < jsonTexts.size() ? jsonTexts[i] : std::string(), h);
    // Clearing the top bit keeps the number non-negative: 0x80000001 becomes 1.
    int slot = static_cast<int>(h & 0x7fffffffu);
    // Steps to the next free number, so a hash of 2740 gives 2741 if that is unused. After the
    // largest int it goes on at 1, which avoids signed overflow and skips 0, the mark for "no
    // number".
    while (slot == 0 || slot == kFloatIconSlot || used.count(slot))
      slot = slot == std::numeric_limits<int32_t>::max() ? 1 : slot + 1;
    d.param = slot;
    used.insert(slot);
  }
}

AdData channelRecord(Channel channel) {
  switch (channel) {
    case Channel::OPPO:
      return OPPOData{};
    case Channel::VIVO:
      return VIVOData{};
    case Channel::XIAOMI:
      return XMData{};
    case Channel::HUAWEI:
      return HWData{};
    case Channel::TOPON:
      return TOPONData{};
    case Channel::P_233:
      return P_233Data{};
    case Channel::P_4399:
      return P_4399Data{};
    case Channel::NONE:
      break;
  }
  return AdData{};
}

std::vector<AdData> loadChannelRecords(const std::string& recordsRoot, Channel channel,
                                       std::vector<AssetError>* errors) {
  return loadChannelRecords(Assets(recordsRoot), channel, errors);
}

std::vector<AdData> loadChannelRecords(const Assets& source, Channel channel,
                                       std::vector<AssetError>* errors) {
  const std::string folder = VykType::nameOf(channel);
  std::vector<AdData> records;
  std::vector<std::string> files, texts;
  for (const Asset& a : source.loadFolder(folder, errors)) {
    // Fresh defaults for each file, so members absent here do not inherit values from the file
    // before.
    AdData d = channelRecord(channel);
    AssetError err;
    if (!readAdData(a.file, a.data, d, err)) {
      // A bad file is logged, reported if the caller passed a list, and skipped; the rest still
      // load.
      engineLog().error(err.text());
      if (errors) errors->push_back(err);
      continue;
    }
    d.channel = channelRecord(channel).channel;
    // The three lists grow together after the checks, which keeps their indexes matched when a
    // file is skipped.
    records.push_back(d);
    files.push_back(std::filesystem::path(a.file).filename().string());
    // Serialising the parsed data again drops the file's whitespace, so reformatting a file does
    // not change its generated number, while editing a value normally does.
    texts.push_back(a.data.dump());
  }
  assignSlotNumbers(records, files, texts);
  return records;
}

}  // namespace bs
