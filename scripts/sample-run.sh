#!/usr/bin/env bash
# Builds Vellomar and runs the keeper's main job on the sample keeper folder in
# examples/keeper. The sample is copied to build-sample/sample-keeper first, so it stays clean.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
# The programs only: the tests (and what they need) are scripts/test.sh's.
cmake -S . -B build-sample -DCMAKE_BUILD_TYPE=Release -DVELLOMAR_TESTS=OFF >/dev/null
cmake --build build-sample -j"$(nproc)" --target vellomar >/dev/null

work=build-sample/sample-keeper
rm -rf "$work"
cp -r examples/keeper "$work"
vellomar="$(pwd)/build-sample/vellomar"
cd "$work"

run() {  # run <output file> <arguments...>: standard input closed, as from a scheduler
  local out=$1
  shift
  "$vellomar" "$@" </dev/null >"$out" 2>&1 || echo "vellomar $* ended with code $?" >>"$out"
  echo "  vellomar $*  ->  $work/$out"
}

echo "Running the sample keeper's job:"
run msgs.txt MSGS
run short-list.txt LIST
run long-list.txt LIST LONG
run outdated.txt LIST OUTDATED
run hobby-group.txt LIST @HOBBY
run display-long.txt DISPLAY KEEPER_CHAT
run display-form.txt DISPLAY COOKING MODUPD
run display-html.txt DISPLAY COOKING HTML
run display-like.txt DISPLAY COOKING LIKE SAMPLE
run display-rules.txt DISPLAY KEEPER_CHAT RULES
run find.txt -fcooking
run activate.txt ACTIVATE NEW_IDEAS
run update.txt UPDATE GARDEN_PATCH /N
run history.txt HISTORY
run post.txt POST FILE WELCOME.TXT
# The job ends by publishing the lists the keeper distributes.
run publish-long.txt PUBLISH LONG
run publish-uplink.txt PUBLISH SHORT
run publish-html.txt PUBLISH HTML
echo
echo "Results are in $work: the *.txt files above, the activity log VELLOMAR.LOG,"
echo "ERROR.LOG, the history file VELLOMAR.HIS and the updated database VELLOMAR.DAT."
echo
echo "MSGS answered the submissions in $work/MAIL with these stored messages (the"
echo "submissions themselves are consumed):"
grep -a 'Replying with message\|Sending Hijack warning' msgs.txt | sed 's/^ */  /'
echo "It notified the moderators of each changed echo:"
grep -a 'Sending Echo .* notification' msgs.txt | sed 's/^ */  /'
echo "and forwarded the listings to the outside echolist and the ADMIN group's keeper:"
grep -a 'Submitting message' msgs.txt | sed 's/^ */  /'
echo "The stored messages in $work/MAIL: $(cd MAIL && ls *.msg 2>/dev/null | sort -n | tr '\n' ' ')"
echo "(the last few are the follow-ups of ACTIVATE and UPDATE: see activate.txt and update.txt)."
echo
echo "It announced the changes as echomail:"
grep -a 'Creating echolist announcement' msgs.txt | sed 's/^ */  /'
echo "and POST FILE posted a text into the announcement area:"
grep -a 'Posting file' post.txt | sed 's/^ */  /'
packet=$(ls SECURE/*.PKT 2>/dev/null | head -n 1)
if [ -n "$packet" ]; then
  echo "The packet for the tosser is $work/$packet ($(wc -c <"$packet") bytes), with these subjects:"
  # The subjects follow the to-name "All" and the from-name in each packed message.
  tr '\0' '\n' <"$packet" | grep -a -A2 '^All$' | sed -n '3~4p' | sed 's/^/  /'
else
  echo "No packet was written: see msgs.txt and post.txt."
fi
echo
echo "The short list:"
sed -n '/^Allocating/,$p' short-list.txt
echo
echo
echo "The published lists (names from the sample's VELLOMAR.CFG):"
for list in "ECHOMAIL.LST:the long echolist" "NETWORK.NA:the areafix uplink list" \
            "NETWORK.NO:the delete list" "ECHOLIST.HTM:the HTML echolist"; do
  file=${list%%:*}
  if [ -f "$file" ]; then
    echo "  ${list#*:}: $work/$file"
  else
    echo "  ${list#*:}: $work/$file was not written (see the publish-*.txt files)"
  fi
done
