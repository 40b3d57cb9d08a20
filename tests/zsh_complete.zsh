# What zsh's completion offers at the end of each given line, typed after
# "fe5680a ": the matches of each line, one a line, each line's followed by
# a line holding only the character 0x1E. Runs one interactive zsh on a
# pseudo-terminal of its own (zpty), with the completion function files of
# COMPLETION-DIR first in its fpath, types each line and a Tab there, and
# records every match that a completion function adds. Ends with status 1
# when the shell does not get through a step within 30 seconds.
# Usage: zsh -f zsh_complete.zsh COMPLETION-DIR LINE...
zmodload zsh/zpty || exit 1
completions=$1
shift
work=$(mktemp -d /tmp/fe5680a-zsh-complete.XXXXXX) || exit 1

# Run in the shell on the terminal: each compadd that adds matches records
# them in $work/matches.N (N the line's number) first; those that only
# compute (-O, -A, -D) are the completion system's own passes and are left
# alone. Tab completes, leaves the mark $work/completed.N and clears the
# line. Each line is typed once the shell has marked the one before.
zpty shell HOME=$work zsh -f -i
# Only now: the process zpty forks for the shell would run it too.
trap 'rm -rf $work' EXIT
zpty -w shell "PS1= PS2= RPS1=; unsetopt AUTO_LIST AUTO_MENU BEEP; LISTMAX=1000000; case_number=1"
zpty -w shell "fpath=(${(q)completions} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w shell "compadd() {
  if ((\${@[(I)-[OAD]*]})); then builtin compadd \"\$@\"; return; fi
  local -a matches
  builtin compadd -O matches \"\$@\"
  ((\$#matches)) && print -rl -- \$matches >>${(q)work}/matches.\$case_number
  builtin compadd \"\$@\"
}"
zpty -w shell "complete-and-clear() {
  zle complete-word
  : >${(q)work}/completed.\$case_number
  ((case_number++))
  BUFFER=
  zle accept-line
}"
zpty -w shell "zle -N complete-and-clear; bindkey '^I' complete-and-clear; : >${(q)work}/completed.0"

# await FILE: drains the terminal until FILE is there; fails after 30 s.
await() {
  local i output
  for ((i = 0; i < 600; i++)); do
    [[ -e $work/$1 ]] && return 0
    while zpty -rt shell output '*'; do :; done
    sleep 0.05
  done
  print -u2 "zsh did not get to $1"
  return 1
}
await completed.0 || exit 1
for ((n = 1; n <= $#; n++)); do
  zpty -w -n shell "fe5680a ${@[n]}"$'\t'
  await completed.$n || exit 1
done
zpty -w shell "exit"
zpty -d shell
for ((n = 1; n <= $#; n++)); do
  [[ -e $work/matches.$n ]] && cat $work/matches.$n
  print $'\x1e'
done
exit 0
