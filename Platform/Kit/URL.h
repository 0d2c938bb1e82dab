#pragma once
// Addresses as the kit takes them.
#include <string_view>

// The scheme of an address: the text before its first ':', a letter followed by letters, digits, '+',
// '-' and '.'. Empty when the address has none.
std::string_view KitURLScheme(std::string_view address);

// An address the kit makes a URL of: it has a scheme and holds no space or control character.
bool KitIsURL(std::string_view address);
