# The parts of a script's run, for its closing summary: every part that ran
# with its time, every part that did not run with the reason. Source it after
# packages.sh.
#
#   begin_part NAME            starts a part (and so ends the one before)
#   skip_part NAME REASON      records a part that does not run, and why
#   skip_test NAME REASON      the same for a test that skipped itself: it is
#                              listed, but is no error under CI
#   optional_part NAME PKG...  begins the part when its Debian packages are
#                              installed or can be (as root); otherwise skips
#                              it, naming them, and returns 1:
#                                if optional_part "the X checks" pkg; then ...; fi
#   note_part TEXT             adds a figure to the current part's summary line
#   note_failure LINE...       adds lines (the tests that failed) to show under
#                              the current part if the script stops in it
#   finish_parts [COUNTS]      the closing summary: what ran, what did not and
#                              why; its last line "Complete: COUNTS", or
#                              "Incomplete, ..." when a part was skipped.
#                              Under CI (CI=true) a skipped part is an error:
#                              CI runs as root and must lose no part.
#
# A script that stops on an error still prints the summary: the parts that
# finished, with their times and figures, then the part it stopped in with
# what failed there; its last line names that part.

_part_names=()
_part_seconds=()
_part_notes=()
_skipped_names=()
_skipped_reasons=()
_parts_lost_under_ci=0
_part_started=
_failure_lines=()

_end_part() {
  [ -n "$_part_started" ] || return 0
  _part_seconds[-1]=$((SECONDS - _part_started))
  _part_started=
}

begin_part() {
  _end_part
  _part_names+=("$1")
  _part_seconds+=(0)
  _part_notes+=("")
  _part_started=$SECONDS
  printf '\n== %s\n' "$1"
}

skip_test() {
  _end_part
  _skipped_names+=("$1")
  _skipped_reasons+=("$2")
  printf '\n== Skipped %s: %s\n' "$1" "$2" >&2
}

skip_part() {
  skip_test "$@"
  _parts_lost_under_ci=$((_parts_lost_under_ci + 1))
}

optional_part() {
  local name=$1 missing
  shift
  missing=$(missing_packages "$@")
  if [ -z "$missing" ] || { [ "$(id -u)" -eq 0 ] && want_packages "$@"; }; then
    begin_part "$name"
    return 0
  fi
  # shellcheck disable=SC2086
  skip_part "$name" "needs the Debian packages $missing; install them $(install_hint $missing)"
  return 1
}

note_part() {
  _part_notes[-1]=$1
}

note_failure() {
  _failure_lines+=("$@")
}

_minutes() {
  printf '%dm%02ds' $(($1 / 60)) $(($1 % 60))
}

# The summary's lines for the parts; with an argument, the last part is the
# one the script stopped in.
_print_parts() {
  local i last=$((${#_part_names[@]} - 1)) word
  echo
  echo "Summary:"
  for i in "${!_part_names[@]}"; do
    word=ran
    [ -z "${1:-}" ] || [ "$i" -ne "$last" ] || word=stopped
    printf '  %-8s %-44s %7s  %s\n' "$word" "${_part_names[i]}" "$(_minutes "${_part_seconds[i]}")" "${_part_notes[i]}"
  done
  if [ -n "${1:-}" ]; then
    for i in "${!_failure_lines[@]}"; do
      printf '             %s\n' "${_failure_lines[i]}"
    done
  fi
  for i in "${!_skipped_names[@]}"; do
    printf '  skipped  %s: %s\n' "${_skipped_names[i]}" "${_skipped_reasons[i]}"
  done
  printf '  total    %-44s %7s\n' "" "$(_minutes "$SECONDS")"
}

finish_parts() {
  local counts=${1:-} skipped=${#_skipped_names[@]}
  _end_part
  _print_parts
  if [ "$skipped" -eq 0 ]; then
    echo "Complete${counts:+: $counts}"
    return 0
  fi
  if [ "${CI:-}" = true ] && [ "$_parts_lost_under_ci" -gt 0 ]; then
    echo "Under CI every part must run; this run fails." >&2
    echo "Incomplete, $skipped part(s) skipped (listed above)${counts:+: $counts}"
    exit 1
  fi
  echo "Incomplete, $skipped part(s) skipped (listed above)${counts:+: $counts}"
}

_parts_on_exit() {
  local status=$?
  if [ "$status" -ne 0 ] && [ -n "$_part_started" ]; then
    _end_part
    _print_parts stopped >&2
    echo "Stopped in: ${_part_names[-1]} (exit status $status)" >&2
  fi
}
trap _parts_on_exit EXIT
