# zsh_complete.zsh COMPLETION_FOLDER LINE
# Types LINE and two Tabs into an interactive zsh on a pseudo-terminal, with
# the completion functions of COMPLETION_FOLDER, and prints what the
# terminal then shows (the line as completed and the list offered), with
# the terminal's control sequences taken out.
setopt extendedglob
zmodload zsh/zpty || exit 2
zpty z zsh -f -i
zpty -w z "fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D; print READY"
zpty -r -m z out '*READY*READY*' || exit 2
zpty -n -w z "$2"$'\t\t'
local shown= chunk=
integer i
for i in {1..20}; do
    while zpty -r -t z chunk; do shown+=$chunk; done
    sleep 0.1
done
zpty -d z
# Escape sequences and carriage returns out; what is left is text.
shown=${shown//$'\e'\[[0-9;?]#[a-zA-Z]/}
shown=${shown//$'\r'/}
print -r -- "$shown"
