# Bash completion of the gifsmith tool: its commands, each command's options
# and their fixed values, and file names for operands and file options.
# Installed into share/bash-completion/completions/gifsmith; to try it from
# the sources: source scripts/completion/gifsmith.bash

_gifsmith_commands="info copy encode render frames optimize edit help version"

# The options of each command, as its help gives them.
_gifsmith_options() {
  case "$1" in
    info) echo "--json" ;;
    copy) echo "" ;;
    encode)
      echo "-o --output --reduction --dither --bits --global-palette --quality --delay --loop --transparent" ;;
    render) echo "-o --output --frame --tile --composed --size --opaque --background" ;;
    frames) echo "--frames --gif --background --scale --max-pass-pixels --jobs" ;;
    optimize) echo "-o --output --crop --merge --cleanup --colormap --keep-metadata --lossy --colors --dither --max-pass-pixels" ;;
    edit)
      echo "-o --output --in-place --frames --delete --reverse --append --delay --loop --disposal --crop" \
        "--resize --scale --colors --dither --no-metadata --max-pass-pixels" ;;
  esac
}

# The color names --background takes, besides #rrggbb.
_gifsmith_colors="transparent
aliceblue antiquewhite aqua aquamarine azure beige bisque black
blanchedalmond blue blueviolet brown burlywood cadetblue chartreuse chocolate
coral cornflowerblue cornsilk crimson cyan darkblue darkcyan darkgoldenrod
darkgray darkgreen darkgrey darkkhaki darkmagenta darkolivegreen darkorange darkorchid
darkred darksalmon darkseagreen darkslateblue darkslategray darkslategrey darkturquoise darkviolet
deeppink deepskyblue dimgray dimgrey dodgerblue firebrick floralwhite forestgreen
fuchsia gainsboro ghostwhite gold goldenrod gray green greenyellow
grey honeydew hotpink indianred indigo ivory khaki lavender
lavenderblush lawngreen lemonchiffon lightblue lightcoral lightcyan lightgoldenrodyellow lightgray
lightgreen lightgrey lightpink lightsalmon lightseagreen lightskyblue lightslategray lightslategrey
lightsteelblue lightyellow lime limegreen linen magenta maroon mediumaquamarine
mediumblue mediumorchid mediumpurple mediumseagreen mediumslateblue mediumspringgreen mediumturquoise mediumvioletred
midnightblue mintcream mistyrose moccasin navajowhite navy oldlace olive
olivedrab orange orangered orchid palegoldenrod palegreen paleturquoise palevioletred
papayawhip peachpuff peru pink plum powderblue purple rebeccapurple
red rosybrown royalblue saddlebrown salmon sandybrown seagreen seashell
sienna silver skyblue slateblue slategray slategrey snow springgreen
steelblue tan teal thistle tomato turquoise violet wheat
white whitesmoke yellow yellowgreen"

_gifsmith() {
  local cur="${COMP_WORDS[COMP_CWORD]}"
  local at=$((COMP_CWORD - 1))
  # --name=VALUE: bash splits the word into --name, = and VALUE.
  if [[ "$cur" == "=" ]]; then
    cur=""
  elif ((at > 1)) && [[ "${COMP_WORDS[at]}" == "=" ]]; then
    at=$((at - 1))
  fi
  local prev="${COMP_WORDS[at]}"

  # The command: the first word after the tool's name but --strict.
  local command="" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case "${COMP_WORDS[i]}" in
      --strict) ;;
      *) command="${COMP_WORDS[i]}"; break ;;
    esac
  done

  COMPREPLY=()
  if [[ -z "$command" ]]; then
    COMPREPLY=($(compgen -W "$_gifsmith_commands --strict --help -h --version -V" -- "$cur"))
    return
  fi
  if [[ "$command" == "help" ]]; then
    ((COMP_CWORD == i + 1)) && COMPREPLY=($(compgen -W "${_gifsmith_commands% help version}" -- "$cur"))
    return
  fi

  case "$prev" in
    -o | --output | --append)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -- "$cur"))
      return ;;
    --reduction)
      COMPREPLY=($(compgen -W "none windows20 windows256 windows-gray monochrome grayscale netscape quantize
        quantize-windows" -- "$cur"))
      return ;;
    --dither)
      local modes="nearest floyd-steinberg stucki sierra jajuni steve-arche burkes"
      [[ "$command" == "encode" ]] && modes="auto $modes"
      COMPREPLY=($(compgen -W "$modes" -- "$cur"))
      return ;;
    --quality) COMPREPLY=($(compgen -W "normal best" -- "$cur")); return ;;
    --background)
      COMPREPLY=($(compgen -W "$_gifsmith_colors" -- "$(echo "$cur" | tr '[:upper:]' '[:lower:]')"))
      return ;;
    --disposal) COMPREPLY=($(compgen -W "none keep background previous" -- "$cur")); return ;;
    --loop)
      [[ "$command" == "edit" ]] && COMPREPLY=($(compgen -W "forever none" -- "$cur"))
      [[ "$command" == "encode" ]] && COMPREPLY=($(compgen -W "forever" -- "$cur"))
      return ;;
    --frame | --composed | --size | --bits | --delay | --transparent | --frames | --scale | --max-pass-pixels | \
      --jobs | --delete | --crop | --resize | --colors)
      return ;;
  esac

  if [[ "$cur" == -* ]]; then
    COMPREPLY=($(compgen -W "$(_gifsmith_options "$command") --strict --help" -- "$cur"))
    return
  fi
  compopt -o filenames 2>/dev/null
  COMPREPLY=($(compgen -f -- "$cur"))
}

complete -F _gifsmith gifsmith
