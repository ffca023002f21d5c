#!/bin/sh
# Claude Code runs this on its hook events with the hook input (one JSON object) on standard
# input. It appends {"ts": <seconds>, "event": <input>} as one line to Morrowlake's inbox,
# under the inbox lock Morrowlake takes before it moves the inbox away.
#
# It prints nothing (Claude Code hands standard output to the model), never evaluates the
# input, never creates Morrowlake's data folder, and always exits 0 so Claude Code goes on.

umask 077
exec >/dev/null 2>&1
# Lengths in bytes, tools byte by byte.
LC_ALL=C
export LC_ALL

# The data folder, found the way Morrowlake finds it: MORROWLAKE_HOME, else the XDG data folder.
data=${MORROWLAKE_HOME:-}
case $data in
    "~") data=${HOME:-} ;;
    "~/"*) data=${HOME:-}${data#"~"} ;;
esac
if [ -z "$data" ]; then
    case ${XDG_DATA_HOME:-} in
        /*) data=$XDG_DATA_HOME/Morrowlake ;;
        *) [ -n "${HOME:-}" ] && data=$HOME/.local/share/Morrowlake ;;
    esac
fi
case $data in
    /*) ;;
    *) exit 0 ;;  # nothing absolute to write to: the cwd is Claude's, not ours
esac

inbox_dir=$data/inbox
[ -d "$inbox_dir" ] || exit 0  # Morrowlake has not set up its inbox: nobody would read the line
inbox=$inbox_dir/claude.jsonl
lock=$inbox.lock

# Line ends removed: JSON needs none outside strings, and the event must stay on one line.
input=$(tr -d '\r\n')
[ -n "$input" ] || exit 0

ts=$(date +%s.%N)
case $ts in
    [0-9]*.[0-9]*) case $ts in *[!0-9.]*) ts=$(date +%s) ;; esac ;;
    *) ts=$(date +%s) ;;
esac

# The lock is a directory: mkdir is atomic for us and for Morrowlake. Wait about 2 seconds at
# most (Claude Code gives the hook 5), and break a lock older than 10 seconds, whose holder died.
# Every pass counts, also one that found a lock it could not remove (a folder with something in
# it, a plain file), and the wall clock bounds the whole wait when forks are slow.
held=
tries=0
started=$(date +%s)
while [ "$tries" -lt 40 ]; do
    if mkdir "$lock" 2>/dev/null; then
        held=1
        break
    fi
    tries=$((tries + 1))
    made=$(stat -c %Y "$lock" 2>/dev/null)
    now=$(date +%s)
    [ $((now - started)) -ge 3 ] && break
    if [ -n "$made" ] && [ $((now - made)) -gt 10 ] && rmdir "$lock" 2>/dev/null; then
        continue
    fi
    if ! sleep 0.05 2>/dev/null; then
        sleep 1
        tries=$((tries + 20))
    fi
done

if [ -n "$held" ]; then
    trap 'rmdir "$lock" 2>/dev/null' EXIT
    trap 'exit 0' HUP INT TERM
fi

# The line goes out in one write(2) with O_APPEND, whatever its size, so that it lands whole and
# alone even when the lock stayed busy: the shell writes a long line in pieces, which concurrent
# hooks interleave. dd gathers the whole line as one block (larger than the line) and writes it
# at once; nothing holding the prompt is left on disk. Morrowlake only moves an inbox whose last
# line is complete, and re-reads a moved file that grew afterwards.
block=$((${#input} + ${#ts} + 64))
printf '{"ts": %s, "event": %s}\n' "$ts" "$input" |
    dd of="$inbox" bs="$block" count=1 iflag=fullblock oflag=append conv=notrunc status=none

exit 0
