# What a run's relay trace (WINEDEBUG=+relay, RelayInclude naming
# SetNamedSecurityInfoA and CreateProcessA/W) shows; shared by vtl-try and
# the project's installer tests.

# The folders the run handed to SetNamedSecurityInfoA (Wine keeps no access
# lists on files to read back: the relay trace shows the call).
granted() {  # TRACE
    sed -n 's/^.*:Call advapi32\.SetNamedSecurityInfoA([0-9a-f]* "\(.*\)",[0-9a-f]*,.*$/\1/p' "$1" | sed 's/\\\\/\\/g'
}
# The command lines the run started the configurator with, from the same
# trace: VTLUnInstall starts it through the shell, which creates the process.
configurator_runs() {  # TRACE
    grep -a ':Call [A-Za-z0-9]*\.CreateProcess[AW](' "$1" 2>/dev/null | grep -a -i 'VTLDBConfig\.exe' |
        sed -n 's/^[^"]*"\(.*\)",[0-9a-f]*,[0-9a-f]*,[0-9a-f]*,[0-9a-f]*,[0-9a-f]*,[0-9a-f]*,[0-9a-f]*,[0-9a-f]*) ret=.*$/\1/p' |
        sed 's/\\"/"/g; s/\\\\/\\/g'
}

# Each grant the run asked for, "FOLDER|ACCOUNT" a line: the folder of
# SetNamedSecurityInfoA and the account SetEntriesInAclA looked up for it
# just before, in the same thread (+advapi traces LookupAccountNameW). A
# list put back as it was (no entries added) has no account: not listed.
grants() {  # TRACE
    awk '
        function thread(line) { return substr(line, 1, index(line, ":") - 1) }
        /:Call advapi32\.SetEntriesInAclA\(/ { t = thread($0); looking[t] = 1; account[t] = ""; next }
        /:trace:advapi:LookupAccountNameW / {
            t = thread($0)
            if (!looking[t]) next
            name = $0
            sub(/^[^"]*L"/, "", name); sub(/" [0-9A-Fa-f]+ [0-9A-Fa-f]+ .*$/, "", name)
            gsub(/\\\\/, "\\", name)
            account[t] = account[t] (account[t] == "" ? "" : ",") name
            next
        }
        /:Ret  advapi32\.SetEntriesInAclA\(/ { looking[thread($0)] = 0; next }
        /:Call advapi32\.SetNamedSecurityInfoA\(/ {
            t = thread($0)
            folder = $0
            sub(/^[^"]*"/, "", folder); sub(/",[0-9a-f]+,.*$/, "", folder)
            gsub(/\\\\/, "\\", folder)
            if (account[t] != "") print folder "|" account[t]
            account[t] = ""
        }' "$1"
}
