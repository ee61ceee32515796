/*
 * Settings builds the one record on its first call; ClearSecrets wipes and releases all four
 * password fields.
 */
#include "settings/conversion_settings.h"

namespace qb {

ConversionSettings& Settings() {
  static ConversionSettings instance;
  return instance;
}

void ConversionSettings::ClearSecrets() {
  WipeString(user_password);
  WipeString(user_password_confirm);
  WipeString(master_password);
  WipeString(master_password_confirm);
}

}  // namespace qb
