// Readers of the reference files the colorimetry tests check against: colord-data's IT8
// spectra and colour-matching functions, and the CSV tables the generator reads.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "colorimetry.h"

namespace colourtest {

struct It8 {
  double startNm = 0, endNm = 0;
  std::vector<std::string> names;              // SAMPLE_ID of each set, when given
  std::vector<std::vector<std::string>> sets;  // each data row as number strings
  double step() const {
    return sets.empty() || sets[0].size() < 2 ? 0 : (endNm - startNm) / (sets[0].size() - 1);
  }
  double at(size_t set, double nm) const {
    return std::stod(sets[set][size_t((nm - startNm) / step() + 0.5)]);
  }
};

inline It8 readIt8(const std::string& path) {
  It8 f;
  std::ifstream in(path);
  std::string line;
  bool data = false;
  while (std::getline(in, line)) {
    if (line.rfind("SPECTRAL_START_NM", 0) == 0) f.startNm = std::stod(line.substr(17));
    if (line.rfind("SPECTRAL_END_NM", 0) == 0) f.endNm = std::stod(line.substr(15));
    if (line == "BEGIN_DATA") {
      data = true;
      continue;
    }
    if (line == "END_DATA") break;
    if (!data || line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::istringstream s(line);
    std::vector<std::string> row;
    for (std::string v; s >> v;) row.push_back(v);
    if (!row.empty() && row[0].find_first_of("0123456789-.") != 0) {
      f.names.push_back(row[0]);
      row.erase(row.begin());
    }
    f.sets.push_back(row);
  }
  return f;
}

// Rows of a CSV file without its header line, as strings.
inline std::vector<std::vector<std::string>> readCsv(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> row;
    std::istringstream s(line);
    for (std::string v; std::getline(s, v, ',');) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

inline std::string colord(const std::string& file) { return std::string(ORVEX_COLORD_DIR "/") + file; }
inline std::string carried(const std::string& file) {
  return std::string(ORVEX_COLOUR_DATA_DIR "/") + file;
}

// A colord spectrum on the 5-nm grid, 0 where the file has no value.
inline orvex::colour::ColourSpectrum onGrid5(const It8& f, size_t set = 0) {
  orvex::colour::ColourSpectrum s(orvex::colour::kGrid5nm, 0.0);
  for (int k = 0; k < orvex::colour::kGrid5nm; ++k) {
    const double nm = 360 + 5 * k;
    if (nm >= f.startNm - 1e-9 && nm <= f.endNm + 1e-9) s[k] = f.at(set, nm);
  }
  return s;
}

// A spectrum on the 5-nm grid from a function of the wavelength, 0 outside 380 to 780 nm.
template <class F>
orvex::colour::ColourSpectrum visible5(F f) {
  orvex::colour::ColourSpectrum s(orvex::colour::kGrid5nm, 0.0);
  for (int k = 4; k <= 84; ++k) s[k] = f(360.0 + 5 * k);
  return s;
}

inline orvex::colour::ColourSpectrum planck5(double kelvin) {
  const double k = 100 / orvex::colour::PlanckRadiance(1, 560, kelvin);
  return visible5([&](double nm) { return orvex::colour::PlanckRadiance(k, nm, kelvin); });
}

}  // namespace colourtest
