# Shared by the end-to-end scripts: named checks, their tally, and waiting.
# A script may define on_check_failed (called after a failed check, e.g. to show
# the terminal) before its first check.
passed=0
failed=0

check() {  # check NAME COMMAND...
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok: $name"
  else
    failed=$((failed + 1))
    echo "FAILED: $name"
    if declare -F on_check_failed >/dev/null; then on_check_failed; fi
  fi
}

wait_for() {  # wait_for SECONDS COMMAND...: true as soon as COMMAND is
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS >= deadline)) && return 1
    sleep 0.2
  done
}

finish() {  # the tally, and the script's exit status
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
