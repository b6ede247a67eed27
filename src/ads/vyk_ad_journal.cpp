/*
 * Trims the call and refusal queues from the front, and finds a key's next delayed request as the
 * smallest due time in its sorted multiset.
 */
#include "ads/vyk_ad_journal.h"

#include <algorithm>

namespace bs {

void VykAdJournal::event(double time, std::string text) {
  events.push_back({time, std::move(text)});
  while (events.size() > kEvents) events.pop_front();
}

void VykAdJournal::refuse(const std::string& key, double time, std::string reason) {
  auto& list = refused[key];
  list.push_back({time, std::move(reason)});
  while (list.size() > kRefusals) list.pop_front();
}

void VykAdJournal::ran(const std::string& key, double due) {
  auto it = delays.find(key);
  if (it == delays.end()) return;
  // Erasing by iterator removes one entry; erasing by value would also drop another request of the
  // key with the same due time.
  if (auto at = it->second.find(due); at != it->second.end()) it->second.erase(at);
  if (it->second.empty()) delays.erase(it);
}

double VykAdJournal::delayLeft(const std::string& key, double now) const {
  auto it = delays.find(key);
  if (it == delays.end() || it->second.empty()) return 0;
  return std::max(*it->second.begin() - now, 0.0);
}

void VykAdJournal::forget(const std::string& key) { refused.erase(key); }

}  // namespace bs
