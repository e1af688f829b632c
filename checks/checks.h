// The environment check: the prerequisite probes, the installed test and the
// upgrade gate, composed by CheckEnvironment.
#pragma once

#include "checks/prerequisites.h"
#include "frame/platform.h"

namespace vtl {

// 1 when the prerequisite of that row (kIis, ...) is present; on 0 it has
// shown its box, owned by owner.
int prerequisite_probe(Window owner, int index);

// 1 when the record names an installation directory that holds both the
// DbConfigure marker and Web.config. Never shows a message.
int is_vtl_installed(Unread unused);

// 1 when the installed version is not newer than this one; 0 after a message
// when it is, and 0 silently when the installed version cannot be read.
int upgrade_gate(Window owner);

// 1 when the installation may go on.
int check_environment(Window owner, Unread a2, Unread a3, Unread a4, Unread a5);

constexpr char kProductVersion[] = "3.3.4";

}  // namespace vtl
