// The colour module's bilingual resource ids: every dialog and string of the module exists
// as a Japanese and an English twin; SelectColResourceID maps either twin to the one of
// the module's language and passes every other id to the framework's table.
//
// Lumivolt carries 241 pairs; Chromix the first pair and the 70 pairs of the colour
// information bar, calibration, reflectance and result texts. Both tables are constant;
// the language flag is set once when the module starts. Safe on any thread.
#pragma once

#include <span>
#include <utility>

#include "modules/colour/app/profile.h"

namespace orvex::colour {

using ResourcePair = std::pair<int, int>;  // {Japanese id, English id}

// The pair table of a profile, in search order.
std::span<const ResourcePair> ColourResourcePairs(const ColourProfile& profile);

// The id of the requested resource in the given language (1 Japanese) over the profile's
// table; ids it does not hold go to the framework's SelectResourceID.
int SelectColResourceIDFor(const ColourProfile& profile, int id, int japanese);

// The module's language (1 Japanese) and profile, set when the application starts.
void SetColourLanguage(int japanese);
int ColourLanguage();
void SetActiveColourProfile(const ColourProfile* profile);
const ColourProfile& ActiveColourProfile();

// SelectColResourceIDFor over the active profile and language.
int SelectColResourceID(int id);

}  // namespace orvex::colour
