/*
 * Copies a window's graph choices to and from the module settings. Each mode from 0 to 2 owns ten
 * axis pairs, eight scale entries and one EL field, while the three light switches exist once for
 * all modes. LoadAll and Save mirror each other, so a value added to one needs its counterpart in
 * the other.
 */
#include "graph_settings.h"

namespace orvex::dazu {

// Takes the mode from MeasureMenu. A menu outside 0 to 2 sets the EL item to -1, no selection, but
// the switches are still copied.
void CGraphMembers::Construct(const colour::CChromixSettingParam& s) {
  m_nELItem = s.MeasureMenu == 0 ? s.EL1 : s.MeasureMenu == 1 ? s.EL2 : s.MeasureMenu == 2 ? s.EL3 : -1;
  m_bLambertianCircle = s.LambertianCircle;
  m_bViewingAngle = s.View;
  m_bTilt = s.Tile;
}

void CGraphMembers::LoadItems(const colour::CChromixSettingParam& s, int mode) {
  if (mode < 0 || mode > 2) return;
  for (int g = 0; g < 10; ++g) {
    // The modes follow one another in blocks of ten, so mode 2 and g = 3 give pair 23. Element 0
    // is X and element 1 is Y.
    const auto& pair = s.GraphAxisPairs[static_cast<size_t>(mode * 10 + g)];
    m_nXItem[static_cast<size_t>(g)] = pair[0];
    m_nYItem[static_cast<size_t>(g)] = pair[1];
  }
}

void CGraphMembers::LoadAll(const colour::CChromixSettingParam& s, int mode) {
  if (mode < 0 || mode > 2) return;
  LoadItems(s, mode);
  m_nELItem = mode == 0 ? s.EL1 : mode == 1 ? s.EL2 : s.EL3;
  for (int g = 0; g < 4; ++g) {
    const size_t i = static_cast<size_t>(g);
    // Each mode has four X entries followed by four Y entries: mode 1, axis Y, g = 2 gives 8 + 4 +
    // 2 = 14.
    m_bFixedX[i] = s.ScaleFixed[ScaleIndex(mode, 0, g)];
    m_bFixedY[i] = s.ScaleFixed[ScaleIndex(mode, 1, g)];
    m_dMinX[i] = s.ScaleMin[ScaleIndex(mode, 0, g)];
    m_dMaxX[i] = s.ScaleMax[ScaleIndex(mode, 0, g)];
    m_dMinY[i] = s.ScaleMin[ScaleIndex(mode, 1, g)];
    m_dMaxY[i] = s.ScaleMax[ScaleIndex(mode, 1, g)];
  }
  m_bLambertianCircle = s.LambertianCircle;
  m_bViewingAngle = s.View;
  m_bTilt = s.Tile;
}

void CGraphMembers::Save(colour::CChromixSettingParam& s, int mode) const {
  // Guards the indexed writes below. Another mode skips the whole set, yet the switches after the
  // block are still stored.
  if (mode >= 0 && mode <= 2) {
    for (int g = 0; g < 10; ++g) {
      auto& pair = s.GraphAxisPairs[static_cast<size_t>(mode * 10 + g)];
      pair[0] = m_nXItem[static_cast<size_t>(g)];
      pair[1] = m_nYItem[static_cast<size_t>(g)];
    }
    (mode == 0 ? s.EL1 : mode == 1 ? s.EL2 : s.EL3) = m_nELItem;
    for (int g = 0; g < 4; ++g) {
      const size_t i = static_cast<size_t>(g);
      s.ScaleFixed[ScaleIndex(mode, 0, g)] = m_bFixedX[i];
      s.ScaleFixed[ScaleIndex(mode, 1, g)] = m_bFixedY[i];
      s.ScaleMin[ScaleIndex(mode, 0, g)] = m_dMinX[i];
      s.ScaleMax[ScaleIndex(mode, 0, g)] = m_dMaxX[i];
      s.ScaleMin[ScaleIndex(mode, 1, g)] = m_dMinY[i];
      s.ScaleMax[ScaleIndex(mode, 1, g)] = m_dMaxY[i];
    }
  }
  s.LambertianCircle = m_bLambertianCircle;
  s.View = m_bViewingAngle;
  s.Tile = m_bTilt;
}

}  // namespace orvex::dazu
