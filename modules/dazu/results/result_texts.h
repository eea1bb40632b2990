// The texts of the DAZU result windows by their Japanese string id: axis titles, graph-title
// names, list items, menus and messages, each with its English twin.
#pragma once

#include <string>

namespace orvex::dazu {

// The text of a Japanese id in the language asked; empty for an id without a text.
std::string ResultText(int japaneseId, bool japanese);
// The English twin's id of a Japanese id (the id itself where both languages share it).
int EnglishTwinId(int japaneseId);

}  // namespace orvex::dazu
