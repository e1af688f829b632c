// The prerequisite probes: IIS 5 or later, .NET Framework 2.0, MDAC 2.6 or
// later, each read from the registry key the product records itself in.
#include "checks/checks.h"
#include "frame/services.h"

namespace vtl {

namespace {

constexpr char kW3svcKey[] = "SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters";
constexpr char kWmsvcKey[] = "SYSTEM\\CurrentControlSet\\Services\\WMSVC\\Parameters";

// Reads the value and closes the key before anything is judged or shown.
long read_from(Key key, const char* name, ValueBuffer& buffer, unsigned long* size) {
    KeyHold hold = hold_key(key);
    return read_value(key, name, buffer, size);
}

// Reads a text value and compares it with the literal as characters:
// false when the key cannot be opened for full access or the value not read.
bool compare_probe_text(const char* path, const char* name, const char* literal, int* order) {
    Key key = nullptr;
    if (reg_open_key(path, kKeyAllAccess, &key) != 0) return false;
    ValueBuffer buffer;
    unsigned long size = 0;
    if (read_from(key, name, buffer, &size) != 0) return false;
    *order = compare_with_literal(buffer, size, literal);
    return true;
}

int missing(Window owner, const char* message) {
    show_message(owner, message);
    return 0;
}

}  // namespace

int iis_probe(Window owner) {
    constexpr char kMessage[] = "IIS 5 or later cannot be found. Please install first!";
    // Only a failed open of W3SVC turns to WMSVC: a W3SVC key without a
    // readable version fails whatever WMSVC holds.
    Key key = nullptr;
    if (reg_open_key(kW3svcKey, kKeyAllAccess, &key) != 0 && reg_open_key(kWmsvcKey, kKeyAllAccess, &key) != 0) {
        return missing(owner, kMessage);
    }
    ValueBuffer buffer;
    unsigned long size = 0;
    if (read_from(key, "MajorVersion", buffer, &size) != 0 || size < 4) return missing(owner, kMessage);
    // A REG_DWORD, little-endian; longer data of any type is read the same way.
    const unsigned long major = static_cast<unsigned long>(buffer[0]) | static_cast<unsigned long>(buffer[1]) << 8 |
                                static_cast<unsigned long>(buffer[2]) << 16 |
                                static_cast<unsigned long>(buffer[3]) << 24;
    return major >= 5 ? 1 : missing(owner, kMessage);
}

int dotnet_probe(Window owner) {
    int order = 0;
    if (compare_probe_text("Software\\Microsoft\\.NETFramework\\policy\\v2.0", "50727", "50727-50727", &order) &&
        order == 0) {
        return 1;
    }
    return missing(owner, "Microsoft.NET Framework 2.0 cannot be found. Please install first!");
}

int mdac_probe(Window owner) {
    // A comparison of characters, not of version numbers: "10.0" is below "2.6".
    int order = 0;
    if (compare_probe_text("Software\\Microsoft\\DataAccess", "FullInstallVer", "2.6", &order) && order >= 0) {
        return 1;
    }
    return missing(owner, "MDAC 2.6 or later cannot be found. Please install first!");
}

}  // namespace vtl
