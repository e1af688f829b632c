# The results as the terminal table, junit.xml and report.html, all read
# from $report/runs/ARCH/SCENARIO-MODE/STEP/.

# The rows: ARCH|SCENARIO|MODE|STEP|ACTION|DIR, in the table's order.
result_rows() {
    for _arch in $arches; do
        for _scenario in $scenarios; do
            for _mode in silent interactive; do
                _unit="$report/runs/$_arch/$_scenario-$_mode"
                [ -d "$_unit" ] || continue
                for _step in $(cd "$_unit" && ls -d [0-9]* 2>/dev/null | sort -n); do
                    echo "$_arch|$_scenario|$_mode|$_step|$(cat "$_unit/$_step/action")|$_unit/$_step"
                done
            done
        done
    done
}
result() { sed -n "s/^$2=//p" "$1/result" 2>/dev/null; }  # DIR KEY

# The table on the terminal: a row per scenario and run.
print_table() {
    printf '%-6s %-29s %-11s %-18s %-7s %-7s %6s  %s\n' arch scenario mode run verdict exit seconds boxes
    result_rows | while IFS='|' read -r _arch _scenario _mode _step _action _dir; do
        _boxes=$(result "$_dir" boxes)
        printf '%-6s %-29s %-11s %-18s %-7s %-7s %6s  %s\n' "$_arch" "$_scenario" "$_mode" "$_step $_action" \
            "$(result "$_dir" verdict || echo FAIL)" "$(result "$_dir" code)" "$(result "$_dir" seconds)" \
            "$(printf '%s' "${_boxes:--}" | cut -c1-100)"
        if [ -n "$opt_verbose" ] && [ -s "$_dir/failures" ]; then sed 's/^/    /' "$_dir/failures"; fi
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
            _failures=$(printf '%s\n' "$_rows" | while IFS='|' read -r _a _s _m _n _act _dir; do
                [ "$(result "$_dir" verdict)" = pass ] || echo x; done | grep -c .)
            printf '  <testsuite name="%s" tests="%s" failures="%s">\n' "$_arch" "$_tests" "$_failures"
            printf '%s\n' "$_rows" | while IFS='|' read -r _a _scenario _mode _step _action _dir; do
                [ -n "$_a" ] || continue
                printf '    <testcase classname="%s.%s" name="%s %s (%s)" time="%s">\n' "$_arch" "$_scenario" "$_step" \
                    "$_action" "$_mode" "$(result "$_dir" seconds)"
                if [ "$(result "$_dir" verdict)" != pass ]; then
                    printf '      <failure message="%s">%s</failure>\n' "$(head -n 1 "$_dir/failures" | xml)" \
                        "$(xml <"$_dir/failures")"
                fi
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
        _met=$(result_rows | while IFS='|' read -r _a _s _m _n _act _dir; do
            [ "$(result "$_dir" verdict)" != pass ] || echo x; done | grep -c .)
        printf '<p>%s installer, %s, %s. <b>%s of %s runs met the contract.</b></p>\n' "$kind" "$(echo "$arches" | html)" \
            "$(date -u '+%Y-%m-%d %H:%M UTC')" "$_met" "$_all"
        echo '<h2>Verdicts</h2><table><tr><th>arch</th><th>scenario</th><th>mode</th><th>run</th><th>verdict</th><th>exit</th><th>seconds</th><th>boxes</th></tr>'
        result_rows | while IFS='|' read -r _arch _scenario _mode _step _action _dir; do
            _v=$(result "$_dir" verdict)
            printf '<tr><td>%s</td><td><a href="#%s-%s-%s">%s</a></td><td>%s</td><td>%s %s</td><td class="%s">%s</td><td>%s</td><td>%s</td><td>%s</td></tr>\n' \
                "$_arch" "$_arch" "$_scenario" "$_mode" "$_scenario" "$_mode" "$_step" "$_action" "$_v" "$_v" \
                "$(result "$_dir" code)" "$(result "$_dir" seconds)" "$(result "$_dir" boxes | html)"
        done
        echo '</table>'
        for _arch in $arches; do
            for _scenario in $scenarios; do
                for _mode in silent interactive; do
                    _unit="$report/runs/$_arch/$_scenario-$_mode"
                    [ -d "$_unit" ] || continue
                    printf '<h2 id="%s-%s-%s">%s, %s, %s</h2>\n<p><b>The guide promises:</b> %s</p>\n' "$_arch" "$_scenario" \
                        "$_mode" "$_scenario" "$_mode" "$_arch" "$(_promise "$_scenario" | html)"
                    for _step in $(cd "$_unit" && ls -d [0-9]* 2>/dev/null | sort -n); do
                        _dir="$_unit/$_step"
                        _v=$(result "$_dir" verdict)
                        printf '<h3>%s %s: <span class="%s">%s</span>, exit %s, %s s</h3>\n' "$_step" "$(cat "$_dir/action")" \
                            "$_v" "$_v" "$(result "$_dir" code)" "$(result "$_dir" seconds)"
                        printf '<p>Command: <code>%s</code></p>\n' "$(html <"$_dir/command.txt" 2>/dev/null)"
                        if [ -s "$_dir/failures" ]; then
                            echo '<p><b>What fell short:</b></p><ul>'
                            html <"$_dir/failures" | sed 's|^|<li>|; s|$|</li>|'
                            echo '</ul>'
                        fi
                        printf '<p>What happened (the watcher):</p><pre>%s</pre>\n' "$(html <"$_dir/boxes.txt")"
                        [ ! -s "$_dir/logged.txt" ] || printf '<p>Boxes logged by the include:</p><pre>%s</pre>\n' "$(html <"$_dir/logged.txt")"
                        printf '<table><tr><th></th><th>before</th><th>after</th></tr>\n'
                        printf '<tr><td>record</td><td><pre>%s</pre></td><td><pre>%s</pre></td></tr>\n' \
                            "$(html <"$_dir/before.record")" "$(html <"$_dir/after.record")"
                        printf '<tr><td>drive C: (outside Windows)</td><td><pre>%s</pre></td><td><pre>%s</pre></td></tr>\n' \
                            "$(grep -v '^vtl-try/' "$_dir/before.files" | html)" "$(grep -v '^vtl-try/' "$_dir/after.files" | html)"
                        printf '<tr><td>Programs and Features</td><td><pre>%s</pre></td><td><pre>%s</pre></td></tr></table>\n' \
                            "$(html <"$_dir/before.registrations")" "$(html <"$_dir/after.registrations")"
                        for _png in "$_dir"/shot-*.png; do
                            [ -f "$_png" ] || continue
                            _n=${_png##*/shot-}
                            _n=${_n%.png}
                            _what=$(grep -a "|shot=$_n\$" "$_dir/boxes.txt" | sed 's/|shot=[0-9]*$//' | html)
                            printf '<p>%s</p><img src="%s" alt="%s">\n' "$_what" "${_png#"$report"/}" "$_what"
                        done
                    done
                done
            done
        done
        echo '</body></html>'
    } >"$report/report.html"
}
