# The results as the terminal table, junit.xml and report.html, all read
# from $report/runs/ARCH/SCENARIO-MODE/STEP/.

# The rows: ARCH|SCENARIO|MODE|STEP|ACTION|DIR, in the table's order: every
# run the scenarios plan, whether it took place or not.
result_rows() {
    for _arch in $arches; do
        for _scenario in $scenarios; do
            _planned=$(scenario_table | grep "^$_scenario|" | cut -d'|' -f3)
            for _mode in $modes; do
                _n=0
                for _s in $_planned; do
                    case $_s in +*) continue ;; esac
                    _n=$((_n + 1))
                    echo "$_arch|$_scenario|$_mode|$_n|${_s%%:*}|$report/runs/$_arch/$_scenario-$_mode/$_n"
                done
            done
        done
    done
}
# DIR KEY: a value of the run's result; a run without one could not be
# judged (verdict "error").
result() {
    if [ -f "$1/result" ]; then
        sed -n "s/^$2=//p" "$1/result"
    else
        case $2 in verdict) echo error ;; code) echo none ;; seconds) echo 0 ;; esac
    fi
}
# What fell short in a run, or why it could not be judged.
reasons() {  # DIR
    if [ -f "$1/result" ]; then
        cat "$1/failures" 2>/dev/null
    elif [ -s "${1%/*}/error" ]; then
        cat "${1%/*}/error"
    else
        echo "The run did not take place: vtl-try stopped before it."
    fi
}
# Counts of the runs with VERDICT (pass, FAIL, error).
count_verdict() {  # VERDICT [ARCH]
    result_rows | grep "^${2:-}" | while IFS='|' read -r _a _s _m _n _act _dir; do
        [ "$(result "$_dir" verdict)" != "$1" ] || echo x
    done | grep -c .
}

# The table on the terminal: a row per scenario and run.
print_table() {
    printf '%-6s %-29s %-11s %-18s %-7s %-7s %6s  %s\n' arch scenario mode run verdict exit seconds boxes
    result_rows | while IFS='|' read -r _arch _scenario _mode _step _action _dir; do
        _boxes=$(result "$_dir" boxes)
        printf '%-6s %-29s %-11s %-18s %-7s %-7s %6s  %s\n' "$_arch" "$_scenario" "$_mode" "$_step $_action" \
            "$(result "$_dir" verdict)" "$(result "$_dir" code)" "$(result "$_dir" seconds)" \
            "$(printf '%s' "${_boxes:--}" | cut -c1-100)"
        if [ -n "$opt_verbose" ] || [ "$(result "$_dir" verdict)" = error ]; then reasons "$_dir" | sed 's/^/    /'; fi
    done
}

xml() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' | tr -d '\000-\010\013\014\016-\037'; }
html() { xml; }

# junit.xml: a testsuite per architecture, a testcase per scenario and run.
write_junit() {
    {
        echo '<?xml version="1.0" encoding="UTF-8"?>'
        echo '<testsuites name="vtl-try">'
        for _arch in $arches; do
            _rows=$(result_rows | grep "^$_arch|")
            _tests=$(printf '%s\n' "$_rows" | grep -c .)
            printf '  <testsuite name="%s" tests="%s" failures="%s" errors="%s">\n' "$_arch" "$_tests" \
                "$(count_verdict FAIL "$_arch|")" "$(count_verdict error "$_arch|")"
            printf '%s\n' "$_rows" | while IFS='|' read -r _a _scenario _mode _step _action _dir; do
                [ -n "$_a" ] || continue
                printf '    <testcase classname="%s.%s" name="%s %s (%s)" time="%s">\n' "$_arch" "$_scenario" "$_step" \
                    "$_action" "$_mode" "$(result "$_dir" seconds)"
                case $(result "$_dir" verdict) in
                    FAIL) printf '      <failure message="%s">%s</failure>\n' "$(reasons "$_dir" | head -n 1 | xml)" \
                        "$(reasons "$_dir" | xml)" ;;
                    error) printf '      <error message="%s">%s</error>\n' "$(reasons "$_dir" | head -n 1 | xml)" \
                        "$(reasons "$_dir" | xml)" ;;
                esac
                printf '      <system-out>%s</system-out>\n' "$( (
                    printf 'command: %s\n' "$(cat "$_dir/command.txt" 2>/dev/null)"
                    cat "$_dir/boxes.txt" "$_dir/logged.txt" "$_dir/installer-log.txt" 2>/dev/null) | xml)"
                echo '    </testcase>'
            done
            echo '  </testsuite>'
        done
        echo '</testsuites>'
    } >"$report/junit.xml"
}

# report.html: verdicts first, then each scenario: the promise, what
# happened, the record and the folder before and after, the pictures.
write_html() {
    _promise() { scenario_table | grep "^$1|" | cut -d'|' -f4; }
    {
        cat <<'HEAD'
<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>vtl-try report</title>
<style>
body{font:14px/1.4 sans-serif;margin:2em;max-width:72em}
table{border-collapse:collapse}td,th{border:1px solid #bbb;padding:2px 6px;text-align:left;vertical-align:top}
.pass{color:#060}.FAIL{color:#b00;font-weight:bold}pre{background:#f4f4f4;padding:6px;white-space:pre-wrap}
img{border:1px solid #888;width:480px;max-width:100%;margin:4px 0}h3{margin-top:1.5em}
</style></head><body>
HEAD
        printf '<h1>vtl-try: %s</h1>\n' "$(basename "$installer" | html)"
        _all=$(result_rows | grep -c .)
        printf '<p>%s installer, %s, %s. <b>%s of %s runs met the contract</b>; %s fell short; %s could not be judged.</p>\n' \
            "$kind" "$(echo "$arches" | html)" "$(date -u '+%Y-%m-%d %H:%M UTC')" "$(count_verdict pass)" \
            "$(result_rows | grep -c .)" "$(count_verdict FAIL)" "$(count_verdict error)"
        echo '<h2>Verdicts</h2><table><tr><th>arch</th><th>scenario</th><th>mode</th><th>run</th><th>verdict</th><th>exit</th><th>seconds</th><th>boxes and reasons</th></tr>'
        result_rows | while IFS='|' read -r _arch _scenario _mode _step _action _dir; do
            _v=$(result "$_dir" verdict)
            printf '<tr><td>%s</td><td><a href="#%s-%s-%s">%s</a></td><td>%s</td><td>%s %s</td><td class="%s">%s</td><td>%s</td><td>%s</td><td>%s</td></tr>\n' \
                "$_arch" "$_arch" "$_scenario" "$_mode" "$_scenario" "$_mode" "$_step" "$_action" "$_v" "$_v" \
                "$(result "$_dir" code)" "$(result "$_dir" seconds)" "$(result "$_dir" boxes | html)"
        done
        echo '</table>'
        _last=""
        result_rows | while IFS='|' read -r _arch _scenario _mode _step _action _dir; do
            if [ "$_last" != "$_arch-$_scenario-$_mode" ]; then
                _last="$_arch-$_scenario-$_mode"
                printf '<h2 id="%s-%s-%s">%s, %s, %s</h2>\n<p><b>The guide promises:</b> %s</p>\n' "$_arch" "$_scenario" \
                    "$_mode" "$_scenario" "$_mode" "$_arch" "$(_promise "$_scenario" | html)"
            fi
            _v=$(result "$_dir" verdict)
            printf '<h3>%s %s: <span class="%s">%s</span>, exit %s, %s s</h3>\n' "$_step" "$_action" \
                "$_v" "$_v" "$(result "$_dir" code)" "$(result "$_dir" seconds)"
            if [ "$_v" != pass ]; then
                [ "$_v" = error ] && echo '<p><b>Not judged (vtl-try could not run it properly):</b></p><ul>' ||
                    echo '<p><b>What fell short:</b></p><ul>'
                reasons "$_dir" | html | sed 's|^|<li>|; s|$|</li>|'
                echo '</ul>'
            fi
            [ -f "$_dir/result" ] || continue
            printf '<p>Command: <code>%s</code></p>\n' "$(html <"$_dir/command.txt" 2>/dev/null)"
            printf '<p>What happened (the watcher):</p><pre>%s</pre>\n' "$(html <"$_dir/boxes.txt")"
            [ ! -s "$_dir/logged.txt" ] || printf '<p>What the steps logged:</p><pre>%s</pre>\n' "$(html <"$_dir/logged.txt")"
            printf '<p>What the run changed:</p><pre>%s</pre>\n' "$(run_changes "$_dir" | html)"
            for _png in "$_dir"/shot-*.png; do
                [ -f "$_png" ] || continue
                _n=${_png##*/shot-}
                _n=${_n%.png}
                _what=$(grep -a "|shot=$_n\$" "$_dir/boxes.txt" | sed 's/|shot=[0-9]*$//' | html)
                printf '<p>%s</p><img src="%s" alt="%s">\n' "$_what" "${_png#"$report"/}" "$_what"
            done
        done
        echo '</body></html>'
    } >"$report/report.html"
}

# What a run changed, a line each: files on drive C: (outside Windows and
# the users' folders) added, removed or changed, the record's values, the
# Programs and Features entries; "nothing" when it changed none.
run_changes() {  # DIR
    {
        _tab=$(printf '\t')
        LC_ALL=C join -t "$_tab" -j 1 -a 1 -a 2 -e - -o 0,1.2,2.2 "$1/before.sums" "$1/after.sums" 2>/dev/null |
            while IFS="$_tab" read -r _path _was _now; do
                case $_path in vtl-try/*) continue ;; esac
                if [ "$_was" = - ]; then echo "added   $_path"
                elif [ "$_now" = - ]; then echo "removed $_path"
                elif [ "$_was" != "$_now" ]; then echo "changed $_path"; fi
            done
        LC_ALL=C comm -3 "$1/before.files" "$1/after.files" 2>/dev/null | grep '/$' | grep -v '^[[:space:]]*vtl-try/' |
            sed 's/^\t\(.*\)$/added   \1/; t; s/^/removed /'
        LC_ALL=C diff "$1/before.record" "$1/after.record" 2>/dev/null | sed -n 's/^< \(.*\)$/record was:  \1/p; s/^> \(.*\)$/record now:  \1/p'
        LC_ALL=C comm -3 "$1/before.registrations" "$1/after.registrations" 2>/dev/null |
            sed 's/^\t\(.*\)$/Programs and Features added:   \1/; t; s/^/Programs and Features removed: /'
    } >"$1/changes.txt"
    if [ -s "$1/changes.txt" ]; then cat "$1/changes.txt"; else echo nothing; fi
}
