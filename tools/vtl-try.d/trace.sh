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
