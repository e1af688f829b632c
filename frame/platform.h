// The one seam between the library's logic and Windows. The logic includes
// this header only, never windows.h: frame/win32/ binds each function to the
// Win32 call of the same purpose, and the native tests bind it to a fake.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vtl {

struct KeyTag;
struct WindowTag;
using Key = KeyTag*;        // an open registry key (HKEY)
using Window = WindowTag*;  // the installer host's window (HWND), may be null

// A 32-bit value the exports accept and hand on without reading it.
using Unread = std::uintptr_t;

constexpr unsigned long kKeyRead = 0x20019;       // KEY_READ
constexpr unsigned long kKeyAllAccess = 0xF003F;  // KEY_ALL_ACCESS
constexpr unsigned long kRegSz = 1;               // REG_SZ
constexpr unsigned long kMbOk = 0;                // MB_OK

// Registry, always under HKEY_LOCAL_MACHINE and in the registry's own view.
// Each returns the Win32 status (0 for success). *key is set only on success.
long reg_open_key(const char* path, unsigned long access, Key* key);
// Creates every missing key on the path: non-volatile, KEY_ALL_ACCESS,
// default security, no class.
long reg_create_key(const char* path, Key* key);
// *size holds the buffer's size on entry and the data's length on return.
long reg_query_value(Key key, const char* name, unsigned char* data, unsigned long* size);
long reg_set_value(Key key, const char* name, unsigned long type, const unsigned char* data,
                   unsigned long size);
long reg_delete_value(Key key, const char* name);
long reg_delete_key(const char* path);
void reg_close_key(Key key);

// A modal box; returns when the user has closed it.
void message_box(Window owner, const char* text, const char* caption, unsigned long type);

// The calling thread's last-error code.
unsigned long last_error();

// Whether the byte leads a double-byte character in the system's ANSI code page.
bool is_lead_byte(unsigned char byte);

// The process heap: null when memory runs out.
void* mem_alloc(std::size_t size);
void mem_free(void* block);

// ---- Files ----

constexpr unsigned long kFileAttributeNormal = 0x80;  // FILE_ATTRIBUTE_NORMAL

// Whether a file or folder of that name exists; asks for no access right.
bool path_exists(const char* path);
// SetFileAttributesA and DeleteFileA: true on success.
bool set_file_attributes(const char* path, unsigned long attributes);
bool delete_file(const char* path);

// ---- Named-object security and UTF-16 conversion (the folder permission grant)

struct AclTag;
struct SecurityDescriptorTag;
using Acl = AclTag*;                                // an access list (PACL), may be null
using SecurityDescriptor = SecurityDescriptorTag*;  // from the platform, released with local_free

constexpr unsigned kCpAcp = 0;                         // CP_ACP
constexpr unsigned kCpThreadAcp = 3;                   // CP_THREAD_ACP
constexpr unsigned long kDaclSecurityInformation = 4;  // DACL_SECURITY_INFORMATION
constexpr unsigned long kGenericAll = 0x10000000;      // GENERIC_ALL
constexpr unsigned long kObjectInheritAce = 0x1;       // OBJECT_INHERIT_ACE
constexpr unsigned long kContainerInheritAce = 0x2;    // CONTAINER_INHERIT_ACE

// The platform's enumerations, with the values the library uses.
enum ObjectType : int { kSeFileObject = 1 };                        // SE_OBJECT_TYPE
enum AccessMode : int { kSetAccess = 2 };                           // ACCESS_MODE
enum MultipleTrusteeOperation : int { kNoMultipleTrustee = 0 };     // MULTIPLE_TRUSTEE_OPERATION
enum TrusteeForm : int { kTrusteeIsName = 1 };                      // TRUSTEE_FORM
enum TrusteeType : int { kTrusteeIsUnknown = 0 };                   // TRUSTEE_TYPE

// EXPLICIT_ACCESS_A field by field; the binding copies it into a cleared
// platform record, so every field the platform sees is one set here.
struct ExplicitAccess {
    unsigned long access_permissions;
    AccessMode access_mode;
    unsigned long inheritance;
    const void* multiple_trustee;  // Trustee.pMultipleTrustee
    MultipleTrusteeOperation multiple_trustee_operation;
    TrusteeForm trustee_form;
    TrusteeType trustee_type;
    const char* trustee_name;  // Trustee.ptstrName
};

// WideCharToMultiByte without a default character of our own: bytes written,
// or with out_size 0 the bytes needed; 0 on failure, with the last error set.
// A wide_length of -1 converts up to and including the terminator.
int wide_to_multi_byte(unsigned code_page, unsigned long flags, const char16_t* wide, int wide_length, char* out,
                       int out_size);
// MultiByteToWideChar, the way back: UTF-16 units written, or with out_size 0
// the units needed; 0 on failure, with the last error set. A length of -1
// converts up to and including the terminator.
int multi_byte_to_wide(unsigned code_page, unsigned long flags, const char* text, int length, char16_t* out,
                       int out_size);

// GetNamedSecurityInfoA asking for no owner, group or system list. On
// success *descriptor is the platform's and *dacl points into it.
unsigned long get_named_security_info(const char* name, ObjectType type, unsigned long info, Acl* dacl,
                                      SecurityDescriptor* descriptor);
// SetEntriesInAclA with a count of one. On success *new_acl is the platform's.
unsigned long set_entries_in_acl(const ExplicitAccess& entry, Acl old_acl, Acl* new_acl);
// SetNamedSecurityInfoA with no owner, group or system list.
unsigned long set_named_security_info(const char* name, ObjectType type, unsigned long info, Acl dacl);
// LocalFree, for what the three calls above hand out.
void local_free(void* block);

// ---- The configurator's launch and wait, COM ----

struct ProcessTag;
using Process = ProcessTag*;  // a process handle (HANDLE), may be null

constexpr unsigned long kSeeMaskNoCloseProcess = 0x40;  // SEE_MASK_NOCLOSEPROCESS
constexpr int kSwShow = 5;                              // SW_SHOW
constexpr unsigned long kInfinite = 0xFFFFFFFF;         // INFINITE
constexpr unsigned long kWaitFailed = 0xFFFFFFFF;       // WAIT_FAILED
constexpr unsigned long kCoinitApartmentThreaded = 0x2; // COINIT_APARTMENTTHREADED
constexpr unsigned long kCoinitDisableOle1Dde = 0x4;    // COINIT_DISABLE_OLE1DDE
constexpr long kSOk = 0;                                // S_OK
constexpr long kSFalse = 1;                             // S_FALSE: already initialised

// The fields of SHELLEXECUTEINFOA the library sets; the binding leaves every
// other field zero. The launch fills inst_app and process.
struct ShellLaunch {
    unsigned long mask;
    Window owner;
    const char* verb;
    const char* file;
    const char* parameters;
    const char* directory;
    int show;
    std::intptr_t inst_app;  // hInstApp: above 32 when the shell started the program
    Process process;         // hProcess: null unless a process was started
};

// ShellExecuteExA, CoInitializeEx and CoUninitialize, looked up on each
// uninstall instead of imported: loading the library then maps neither
// shell32 nor ole32. Filled by bind_shell; the logic only hands it on.
using BoundCall = void (*)();
struct ShellBinding {
    BoundCall execute;       // ShellExecuteExA
    BoundCall initialize;    // CoInitializeEx
    BoundCall uninitialize;  // CoUninitialize
};

// Loads shell32 and ole32 from the system folder and looks the three calls
// up. False, with the last error set, when any of it fails; the modules
// stay loaded either way, for the life of the process.
bool bind_shell(ShellBinding* shell);

// ShellExecuteExA: true when the call reported success.
bool shell_execute(const ShellBinding& shell, ShellLaunch* launch);
// WaitForSingleObject: WAIT_OBJECT_0 and the like, or kWaitFailed.
unsigned long wait_for_process(Process process, unsigned long timeout);
void close_process(Process process);

// CoInitializeEx on the calling thread (HRESULT), and CoUninitialize.
long com_initialize(const ShellBinding& shell, unsigned long flags);
void com_uninitialize(const ShellBinding& shell);

}  // namespace vtl
