#include "settings/conversion_settings.h"

namespace qb {

ConversionSettings& Settings() {
  static ConversionSettings instance;
  return instance;
}

void WipeString(std::string& s) {
  volatile char* p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
  s.shrink_to_fit();
}

void ConversionSettings::ClearSecrets() {
  WipeString(user_password);
  WipeString(user_password_confirm);
  WipeString(master_password);
  WipeString(master_password_confirm);
}

}  // namespace qb
