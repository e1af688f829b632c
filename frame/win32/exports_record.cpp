// Entry points of the product registry record. The library is built without
// exceptions: every failure, running out of memory included, comes back as a
// return value, so nothing can be thrown out to the installer host.
#include <windows.h>

#include "record/record.h"

extern "C" {

int WINAPI SetProductInfo(UINT_PTR a1, UINT_PTR a2, UINT_PTR a3, LPCSTR directory, UINT_PTR a5) {
    return vtl::set_product_info(a1, a2, a3, directory, a5);
}

int WINAPI CheckResult(UINT_PTR a1, UINT_PTR a2, UINT_PTR a3, UINT_PTR a4, UINT_PTR a5) {
    return vtl::check_result(a1, a2, a3, a4, a5);
}

int WINAPI ClearProductInfo(UINT_PTR a1, UINT_PTR a2, UINT_PTR a3, UINT_PTR a4, UINT_PTR a5) {
    return vtl::clear_product_info(a1, a2, a3, a4, a5);
}

int WINAPI SaveResult(LPCSTR text) { return vtl::save_result(text); }

}  // extern "C"
