# Sourced by scripts/test-windows-gui: drives a Windows program under Wine as the end-to-end
# tests drive the Linux one, with real input events (xdotool) and watched through the
# description of its windows that it keeps in the file $map (VORA_WIDGET_MAP). That file is
# one line of JSON whose objects list their keys in order; without a JSON tool on the machine,
# it is read a window a line with grep and sed.

# Keeps running "$@" until it succeeds, for at most SECONDS.
within() { # within SECONDS command...
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}

# TEXT as a JSON string, as the map writes it.
json_text() {
  local s=${1//\\/\\\\}
  s=${s//\"/\\\"}
  printf '"%s"' "${s//$'\n'/\\n}"
}

# The first shown window of the map that holds every one of the FIXED strings.
shown_window() { # shown_window FIXED...
  local lines
  lines=$(sed 's/},{"/}\n{"/g' "$map" 2>/dev/null | grep -F '"shown":true') || return 1
  for fixed; do lines=$(grep -F -- "$fixed" <<<"$lines") || return 1; done
  head -n 1 <<<"$lines"
}

# Clicks the middle of the place the window description WINDOW gives.
click_window() {
  local r
  read -r -a r < <(sed -n 's/.*"screen":\[\(-\{0,1\}[0-9]*\),\(-\{0,1\}[0-9]*\),\([0-9]*\),\([0-9]*\)\].*/\1 \2 \3 \4/p' <<<"$1")
  [ "${#r[@]}" -eq 4 ] || return 1
  xdotool mousemove --sync $((r[0] + r[2] / 2)) $((r[1] + r[3] / 2)) click 1
}

# Clicks the shown button with this text.
click_button() { # click_button LABEL
  local w
  w=$(within 15 shown_window "\"label\":$(json_text "$1")," 'Button",') && click_window "$w"
}

# Clicks the tab with this label of the program's notebook.
click_tab() { # click_tab LABEL
  local at
  at=$(within 15 grep -o "\"at\":\[[0-9]*,[0-9]*,1,1\],\"label\":$(json_text "$1")" "$map") || return 1
  at=${at#*[}
  xdotool mousemove --sync "${at%%,*}" "$(cut -d, -f2 <<<"$at")" click 1
}

# Clicks the shown text field NAME and types TEXT until the field holds exactly it.
type_into() { # type_into NAME TEXT
  local attempt w
  for attempt in 1 2 3; do
    w=$(within 15 shown_window "\"name\":$(json_text "$1")") && click_window "$w" || return 1
    xdotool key --delay 30 ctrl+a BackSpace && xdotool type --delay 20 -- "$2"
    within 3 shown_window "\"name\":$(json_text "$1")" "\"text\":$(json_text "$2")" >/dev/null &&
      return 0
  done
  return 1
}

# Whether the shown list NAME holds the item ITEM, whole.
list_holds() { # list_holds NAME ITEM
  shown_window "\"name\":$(json_text "$1")" "$(json_text "$2")" >/dev/null
}

# The message of the shown message box with this caption, as the map writes it (JSON).
box_message() { # box_message CAPTION
  local w
  w=$(shown_window '"name":"message_box"' "\"caption\":$(json_text "$1"),") || return 1
  sed -n 's/.*"message":"\(\([^"\\]\|\\.\)*\)".*/\1/p' <<<"$w"
}

# Waits for the box with this caption and gives its message.
wait_box() { # wait_box CAPTION [SECONDS]
  within "${2:-30}" box_message "$1"
}

# The X window of Wine's with exactly this title, once it shows.
window_titled() {
  xdotool search --onlyvisible --name "^$(sed 's/[][\\.*^$()+?{}|]/\\&/g' <<<"$1")\$" 2>/dev/null |
    head -n 1 | grep .
}

# Presses KEYS in the window with exactly this title.
keys_to() { # keys_to TITLE KEYS...
  local id
  id=$(within 15 window_titled "$1") || return 1
  shift
  xdotool windowfocus --sync "$id" && xdotool key --delay 30 "$@"
}

box_gone() { ! box_message "$1" >/dev/null; }
window_gone() { ! window_titled "$1" >/dev/null; }

# Answers the shown box with this caption with KEY (Return: its default button), and waits
# until it has gone.
answer_box() { # answer_box CAPTION [KEY]
  wait_box "$1" >/dev/null && keys_to "$1" "${2:-Return}" &&
    within 15 box_gone "$1"
}

# Types TEXT into the focused field of the window with this title and presses Return, until
# the window goes (keys typed before it has the focus are lost on a busy machine).
type_and_enter() { # type_and_enter TITLE TEXT
  local attempt
  for attempt in 1 2 3; do
    keys_to "$1" ctrl+a BackSpace && xdotool type --delay 20 -- "$2" && xdotool key Return
    within 5 window_gone "$1" && return 0
  done
  return 1
}
