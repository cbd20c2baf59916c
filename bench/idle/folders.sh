# The program folders the idle measurements start the program on, written
# as the program's own files (sourced by idle_cpu.sh and idle_frame_order.sh).

# COUNT commands as a long button holds them: every tenth a Repeat over the
# next four rows, the first of them an If with one row to do and one
# otherwise, both shown open; the rest the common kinds in turn (a local
# variable set, a wait, a scene switch, a chat message, a sound, a text
# file written).
write_long_command_list() {
  local count=$1 i
  for ((i = 0; i < count; i++)); do
    ((i > 0)) && printf ', '
    printf '{"pos": %d, "ms": 0, ' "$i"
    if ((i % 10 == 0 && i + 4 < count)); then
      printf '"cmd": 9, "b0": "3", "v0": 4, "vis": 1}'
    elif ((i % 10 == 1 && i + 3 < count)); then
      printf '"cmd": 7, "b0": "counter_%d", "b1": ">", "b2": "2", "v0": 1, "v1": 1, "vis": 1}' "$i"
    else
      case $((i % 6)) in
        0) printf '"cmd": 15, "b0": "variable_%d", "b1": "=", "b2": "some value of a parameter"}' "$i" ;;
        1) printf '"cmd": 190, "b0": "250"}' ;;
        2) printf '"cmd": 43, "obsid": "Main", "b0": "Scene %d"}' "$i" ;;
        3) printf '"cmd": 148, "b0": "a chat line for row %d"}' "$i" ;;
        4) printf '"cmd": 2, "b0": "sound_%d.ogg", "b1": "100"}' "$i" ;;
        *) printf '"cmd": 126, "b0": "notes", "b1": "row", "b2": "at", "b3": "%d"}' "$i" ;;
      esac
    fi
  done
}

# One deck of 200 buttons, ten to a row, each with a short command list and
# HOTKEYS / 200 hotkey triggers (letters A to Z, no modifier keys); with
# COMMANDS, the first button holds that many commands instead.
write_deck_folder() {
  local home=$1 hotkeys=${2:-0} commands=${3:-0} b t
  mkdir -p "$home/json"
  {
    printf '{"default": [{"deck_name": "Idle", "unique_id": "idle1", "on": true, "button_list": ['
    for ((b = 0; b < 200; b++)); do
      ((b > 0)) && printf ', '
      printf '{"button_id": "ID%d", "text": "Button %d", "color": 12632256, ' "$b" "$b"
      printf '"x": %d.%02d, "y": %d.%02d, "width": 0.09, "height": 0.04, ' \
        $((b % 10 / 10)) $((b % 10 * 10)) $((b / 10 * 5 / 100)) $((b / 10 * 5 % 100))
      printf '"triggers": ['
      for ((t = 0; t < hotkeys / 200; t++)); do
        ((t > 0)) && printf ', '
        printf '{"trg": 7, "key": %d, "extrakeys": 0}' $((65 + (b * 5 + t) % 26))
      done
      if ((b == 0 && commands > 0)); then
        printf '], "command_list": ['
        write_long_command_list "$commands"
        printf '], "release_list": []}'
      else
        printf '], "command_list": [{"cmd": 1}, {"cmd": 2, "ms": 100}], "release_list": []}'
      fi
    done
    printf ']}], "crc_list": {}, "image_list": []}\n'
  } >"$home/json/decks_data.json"
}

# COUNT global variables as a program keeps them: numbers with decimals and
# without, texts, booleans, and here and there a list or a map.
write_globals_folder() {
  local home=$1 count=$2 i
  mkdir -p "$home/json"
  {
    printf '{'
    for ((i = 0; i < count; i++)); do
      ((i > 0)) && printf ', '
      printf '"variable%d": ' "$i"
      if ((i % 50 == 10)); then
        printf '[0, 1.5, 3]'
      elif ((i % 50 == 35)); then
        printf '{"inner": %d}' "$i"
      elif ((i % 4 == 0)); then
        printf '%d.%02d' $((i * 37 / 100)) $((i * 37 % 100))
      elif ((i % 4 == 1)); then
        printf '%d' "$i"
      elif ((i % 4 == 2)); then
        printf '"text of variable %d"' "$i"
      else
        ((i % 8 == 3)) && printf 'true' || printf 'false'
      fi
    done
    printf '}\n'
  } >"$home/json/global_variable.json"
}

# DECKS decks of two buttons each: the main window shows a tile a deck.
write_decks_folder() {
  local home=$1 decks=$2 d
  mkdir -p "$home/json"
  {
    printf '{"default": ['
    for ((d = 0; d < decks; d++)); do
      ((d > 0)) && printf ', '
      printf '{"deck_name": "Deck %d", "unique_id": "deck%d", "on": true, "button_list": [' "$d" "$d"
      printf '{"button_id": "A%d", "text": "A", "color": 12632256, "x": 0, "y": 0, "width": 0.1, "height": 0.1, ' "$d"
      printf '"triggers": [], "command_list": [{"cmd": 1}], "release_list": []}, '
      printf '{"button_id": "B%d", "text": "B", "color": 8421504, "x": 0.2, "y": 0, "width": 0.1, "height": 0.1, ' "$d"
      printf '"triggers": [], "command_list": [{"cmd": 1}], "release_list": []}]}'
    done
    printf '], "crc_list": {}, "image_list": []}\n'
  } >"$home/json/decks_data.json"
}
