#pragma once
// Ad configuration records (stored per channel), the editor record, the runtime placement entry
// and the mapping from registration type to request action.
#include <string>
#include <string_view>
#include <vector>

#include "ads/vyk_type.h"
#include "platform/assets/assets.h"

namespace bs {

/// One use of one SDK ad slot: its registration, the keys that show and close it, and the
/// gating of its requests. Stored as one JSON object per file in Ad/Init/<CHANNEL>/.
struct AdData {
  VykType::Channel channel = VykType::Channel::NONE;
  VykType::InitAdType adType = VykType::InitAdType::initNativeBanner;
  std::string showKey;
  std::string closeKey;
  std::string openId;
  int param = 0;
  int limit = -1;
  std::string style;
  std::string adId;
  std::string testAdId;
  bool isFirst = true;
  bool isInterval = false;
  int interval = 0;
  bool stopInterval = false;
  bool isPause = false;
  bool isCD = false;
  int CDTime = 0;
  bool stopCDTime = false;
  bool isDealyTime = false;
  int delayTime = 0;
  bool isRefresh = false;
  int refreshTime = 0;
  bool isRemoveKey = false;
  std::string removeKey;
  bool isBannerRefreshForScene = false;
  std::string sceneName;
  std::string height;
  std::string width;
  VykType::AlignAdType alignAdType = VykType::AlignAdType::TOP_LEFT;
  std::string top;
  std::string left;
  std::string bottom;
  std::string right;
};

/// A record of one channel's folder; its load step sets the channel.
template <VykType::Channel C>
struct ChannelAdData : AdData {
  static constexpr VykType::Channel kChannel = C;
  ChannelAdData() { channel = C; }
};
using OPPOData = ChannelAdData<VykType::Channel::OPPO>;
using VIVOData = ChannelAdData<VykType::Channel::VIVO>;
using XMData = ChannelAdData<VykType::Channel::XIAOMI>;
using HWData = ChannelAdData<VykType::Channel::HUAWEI>;
using TOPONData = ChannelAdData<VykType::Channel::TOPON>;
using P_233Data = ChannelAdData<VykType::Channel::P_233>;
using P_4399Data = ChannelAdData<VykType::Channel::P_4399>;

/// A new record of `channel`'s subclass (a plain AdData for NONE).
AdData channelRecord(VykType::Channel channel);

/// The editor configuration record: the build's channel, banner refresh and logging.
struct VykAdEditor {
  VykType::Channel channel = VykType::Channel::NONE;
  bool isTest = false;
  bool isRefresh = false;
  float setBannerIntervalTime = 0;
  bool testAds = false;
  bool isLog = false;
};

/// The runtime entry of one show or close key, built from an AdData record.
struct VykShowAD {
  VykType::ShowAdType showAdType = VykType::ShowAdType::showBanner;
  std::string key;
  bool isFirst = true;
  bool isInterval = false;
  int interval = 0;
  bool stopInterval = false;
  int param = 0;
  bool isPause = false;
  bool isCD = false;
  int CDTime = 0;
  bool stopCDTime = false;
  bool isDealyTime = false;
  int delayTime = 0;
  bool isRefresh = false;
  int refreshTime = 0;
  bool isRemoveKey = false;
  std::string removeKey;
  bool isBannerRefreshForScene = false;
  std::string sceneName;
  bool isClose = false;

  /// Copies the 17 members that AdData shares with this entry by name.
  void copyShared(const AdData& ad);
};

namespace VykType {
/// A key with its entry.
struct ShowAdParam {
  std::string key;
  VykShowAD showAdParam;
};
/// A key with the entry it calls.
struct CallType {
  std::string key;
  VykShowAD call;
};
}  // namespace VykType

/// Helpers of the configuration records.
struct VykEditorTools {
  /// The action of an entry: `type` 1 for a show entry, any other value for a close entry.
  static VykType::ShowAdType GetTyep(VykType::InitAdType initType, int type);
};

/// The framework's version.
struct VykConfig {
  static const std::string Version;
};

/// Reads one record from its JSON object: members named as the fields, enumerations by value
/// name or number, absent members keep the new-record values. False with `error` set (naming
/// the file and field) when a member has the wrong type or an out-of-range value.
bool readAdData(const std::string& file, const Json& object, AdData& out, AssetError& error);

/// Reads the editor record; false with `error` set on a bad member.
bool readAdEditor(const std::string& file, const Json& object, VykAdEditor& out, AssetError& error);

/// Loads the records of `channel` from `recordsRoot`/<CHANNEL>/ in file-name order. Each record
/// gets the channel; a zero `param` gets a slot number (see assignSlotNumbers). A file that fails
/// is logged with its file and field and left out (its error also goes to `errors` when given);
/// the others load.
std::vector<AdData> loadChannelRecords(const std::string& recordsRoot, VykType::Channel channel,
                                       std::vector<AssetError>* errors = nullptr);
/// The same from the folders below `records` (a folder or a folder inside an archive).
std::vector<AdData> loadChannelRecords(const Assets& records, VykType::Channel channel,
                                       std::vector<AssetError>* errors = nullptr);

/// Replaces every zero `param` with a slot number derived from the channel, the file name and the
/// record's JSON text (32-bit FNV-1a, made positive), moved on by one while it is 0, 2740 (the
/// float-icon slot), or already used by another record of the folder. The same build and records
/// give the same numbers on every run.
void assignSlotNumbers(std::vector<AdData>& records, const std::vector<std::string>& fileNames,
                       const std::vector<std::string>& jsonTexts);

}  // namespace bs
