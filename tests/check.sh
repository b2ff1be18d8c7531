# Sourced by the shell tests: named checks, counted, and the closing line.

# The tests read and write Chinese (titles, file names, messages) and must not
# depend on the locale of whoever runs them.
export LC_ALL=C.UTF-8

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
