# Sourced by the shell tests: named checks, counted, and the closing line.
passed=0 failed=0
check() { # NAME EXPECTED ACTUAL
    if [[ "$2" == "$3" ]]; then
        passed=$((passed + 1)); echo "PASS   : $1"
    else
        failed=$((failed + 1)); echo "FAIL!  : $1"
        echo "   expected: $(printf %s "$2" | head -c 300)"
        echo "   actual  : $(printf %s "$3" | head -c 300)"
    fi
}
finish() {
    echo "$passed passed, $failed failed"
    ((failed == 0))
}
