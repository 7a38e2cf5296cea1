#pragma once
// Where the user's own settings live, as the system has it.

#include <filesystem>
#include <string_view>

namespace stowhold {

// The folder of `application`'s settings: $XDG_CONFIG_HOME/<application>
// (an empty value makes it relative), else $HOME/.config/<application>, else
// .config/<application>; on Windows %APPDATA%\<application>, in the roaming
// profile that follows the user between machines. Values that are not UTF-8
// are passed over.
std::filesystem::path user_config_dir(std::string_view application);

} // namespace stowhold
