// VTLUnInstall: lookup, configurator run, result, clean-up.
#include "uninstall/uninstall.h"

#include "frame/services.h"
#include "record/record.h"
#include "uninstall/configurator.h"

namespace vtl {

namespace {

void remove_marker(const char* directory) {
    char marker[kEntryPathCapacity];
    if (!entry_path(directory, kMarkerName, marker)) return;
    // Made normal first, since a read-only file cannot be deleted. A marker
    // that is missing or stays is no reason to keep the record.
    set_file_attributes(marker, kFileAttributeNormal);
    delete_file(marker);
}

}  // namespace

int uninstall(Window owner, Unread a2, Unread a3, Unread a4, Unread a5) {
    char directory[kInstallDirCapacity];
    if (find_install_dir(owner, directory) == 0) return 0;

    char file[kEntryPathCapacity];
    char parameters[kParameterCapacity];
    if (!entry_path(directory, kConfiguratorName, file) || !parameter_text(owner, directory, parameters)) {
        return 0;  // not reached: both buffers hold the longest directory
    }

    // The shell and COM are bound only now, so that loading the library
    // maps neither. A bind that fails is a launch that fails, before
    // anything, COM included, has been touched.
    ShellBinding shell{};
    if (!bind_shell(&shell)) {
        show_system_error(nullptr, kLaunchFailure, last_error());
        return 0;
    }

    // A "1" left by an earlier run would otherwise count as this run's
    // report, and a configurator that removed nothing would cost the record.
    discard_pending_result();

    // The shell asks for an apartment-threaded COM before ShellExecuteEx.
    // Only an initialisation that took (S_OK, or S_FALSE when the host had
    // already made one) is balanced, so the host's COM state stays its own.
    const long com = com_initialize(shell, kCoinitApartmentThreaded | kCoinitDisableOle1Dde);
    int result = 0;
    if (run_configurator(shell, owner, file, parameters)) {
        const Unread a1 = reinterpret_cast<Unread>(owner);
        result = check_result(a1, a2, a3, a4, a5);
        if (result > 0) {
            remove_marker(directory);
            clear_product_info(a1, a2, a3, a4, a5);
        }
    }
    if (com == kSOk || com == kSFalse) com_uninitialize(shell);
    return result;
}

}  // namespace vtl
