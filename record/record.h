// The product registry record: HKLM\Software\Tavrosen\Vantelio, the library's
// only lasting state and the channel between its exports and the database
// configurator.
#pragma once

#include <cstddef>

#include "frame/platform.h"
#include "frame/services.h"

namespace vtl {

constexpr char kProductKey[] = "Software\\Tavrosen\\Vantelio";
constexpr char kVendorKey[] = "Software\\Tavrosen";
constexpr char kInstallPathValue[] = "VTL_Install_Path";
constexpr char kInstallResultValue[] = "VTL_Install_Result";
constexpr char kVersionValue[] = "VTL_Version";

// Opens the product key for full access and reads the named value. On
// success key holds the open key, for the caller to use before it goes; on
// failure the key is already closed or was never opened.
long read_product_value(const char* name, KeyHold& key, ValueBuffer& buffer, unsigned long* size);

// 1 when the directory was stored. A failed store clears the whole record.
// A null directory stores nothing and returns 0.
int set_product_info(Unread a1, Unread a2, Unread a3, const char* directory, Unread a5);

// Deletes the product key, then the vendor key if nothing else is under it. Always 1.
int clear_product_info(Unread a1, Unread a2, Unread a3, Unread a4, Unread a5);

// Stores the configurator's outcome. Always 0, stored or not.
int save_result(const char* text);

// 1 when the pending result is exactly "1". A result that was read is consumed.
int check_result(Unread a1, Unread a2, Unread a3, Unread a4, Unread a5);

// Deletes a pending result without reading it, so that a report left by an
// earlier run cannot pass for the next one. Whether it worked is not told.
void discard_pending_result();

// Room for the longest directory the value buffer can hold, and its terminator.
constexpr std::size_t kInstallDirCapacity = kValueBufferSize + 1;

// The stored installation directory without trailing backslashes, written to
// directory; returns its length. When the record cannot be read it shows
// "Installation directory cannot be found, ..." owned by owner and yields the
// empty text; a stored directory that trims to nothing yields it silently.
std::size_t find_install_dir(Window owner, char (&directory)[kInstallDirCapacity]);

}  // namespace vtl
