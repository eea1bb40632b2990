/*
 * Stands in for the host's windows by recording what it is asked to show and answering from preset
 * public fields. Two plain objects are registered as windows so that callers get real handles.
 * Only the two message-box methods lock, so the other records are for a single thread.
 */
#include "host/ui.h"

#include <QObject>
#include <algorithm>

#include "host/settings.h"
#include "platform/window.h"

namespace orvex::host {

std::string HostUi::chooseCondition(const tagHOSTSETTING& settings) { return settings.selectSetting; }

// The view is made a child of the main object, so the destructor deletes only the main one.
HeadlessUi::HeadlessUi() : mainObject_(new QObject), viewObject_(new QObject(mainObject_)) {
  toolMenu.push_back({"", kToolPlaceholderId});
  auto none = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; };
  main_ = platform::registerWindow(mainObject_, none);
  view_ = platform::registerWindow(viewObject_, none);
}

HeadlessUi::~HeadlessUi() { delete mainObject_; }

int HeadlessUi::messageBox(const std::string& text, const std::string& caption, UINT style) {
  std::lock_guard<std::mutex> guard(messageLock_);
  messages.push_back({text, caption, style});
  // The low four bits hold the button set; masking them keeps icon and modality flags out of the
  // comparison.
  return (style & 0xF) == MB_YESNO ? answer : IDOK;
}

std::string HeadlessUi::chooseCondition(const tagHOSTSETTING& settings) {
  return condition.empty() ? settings.selectSetting : condition;
}

void HeadlessUi::clearSelectBar() {
  selectBarDevices.clear();
  selectBarModules.clear();
}

void HeadlessUi::addToolMenuItem(const std::string& name, int commandId) {
  // New items go in front, so the newest comes first and the placeholder stays last.
  toolMenu.insert(toolMenu.begin(), {name, commandId});
}

void HeadlessUi::removeToolMenuItem(int commandId) {
  toolMenu.erase(std::remove_if(toolMenu.begin(), toolMenu.end(), [&](auto& item) { return item.second == commandId; }),
                 toolMenu.end());
}

}  // namespace orvex::host

namespace orvex::host {

int HeadlessUi::messageBoxOnThread(const std::string& text, const std::string& caption, UINT style) {
  std::lock_guard<std::mutex> guard(messageLock_);
  // A refused box is not recorded. Nothing in this class resets the flag, so its user must clear
  // it before another box is taken.
  if (threadBoxOpen) return -1;
  threadMessages.push_back({text, caption, style});
  threadBoxOpen = true;
  return 0;
}

void HeadlessUi::forgetModuleWindow(int windowId) {
  windowMenu.erase(std::remove(windowMenu.begin(), windowMenu.end(), windowId), windowMenu.end());
}

int HeadlessUi::loadConditionDialog(const tagHOSTSETTING&, std::string& name) {
  if (loadAnswer == IDOK) name = loadName;
  return loadAnswer;
}

int HeadlessUi::saveConditionDialog(const tagHOSTSETTING&, std::string& name) {
  // Kept before name may be overwritten, so the preset can still be read afterwards.
  saveAsPreset = name;
  if (saveAsAnswer == IDOK && !saveAsName.empty()) name = saveAsName;
  return saveAsAnswer;
}

int HeadlessUi::preSaveDialog(BOOL& check) {
  check = useNext;
  return preSaveAnswer;
}

}  // namespace orvex::host
