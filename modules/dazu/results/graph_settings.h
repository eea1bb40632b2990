// The graph configuration of one window: the members of its graph settings dialog (which
// quantity each of the ten result graphs plots, the EL item, the fixed ranges of graphs 1
// to 4 and the light-distribution switches), and their place in the module settings.
#pragma once

#include <array>

#include "modules/colour/app/settings.h"
#include "orvex/wintypes.h"

namespace orvex::dazu {

struct CGraphMembers {
  int m_nWindow = 0;
  int m_nXType = 0;
  std::array<int, 10> m_nXItem{}, m_nYItem{};
  int m_nELItem = -1;
  std::array<BOOL, 4> m_bFixedX{}, m_bFixedY{};
  std::array<double, 4> m_dMinX{}, m_dMinY{}, m_dMaxX{}, m_dMaxY{};
  BOOL m_bLambertianCircle = 0, m_bViewingAngle = 0, m_bTilt = 0;

  // The constructor's values: the EL item by MeasureMenu, the three switches.
  void Construct(const colour::CChromixSettingParam& s);
  // The ten pairs of a mode (0 to 2; nothing for another).
  void LoadItems(const colour::CChromixSettingParam& s, int mode);
  // Every member of a mode's set (pairs, EL item, fixed flags, ranges, switches).
  void LoadAll(const colour::CChromixSettingParam& s, int mode);
  // The members into a mode's set (0 to 2), then the switches for every mode.
  void Save(colour::CChromixSettingParam& s, int mode) const;
};

// Index of graph g (0-3) axis y (0 x, 1 y) of set m in ScaleFixed, ScaleMin and ScaleMax.
constexpr size_t ScaleIndex(int mode, int y, int graph) { return static_cast<size_t>(mode * 8 + y * 4 + graph); }

}  // namespace orvex::dazu
