#!/usr/bin/env bash
# Private Firebird server on 127.0.0.1 for the tests labelled "server". CTest
# runs "start" and "stop" as the fixture fbserver (cmake/QuilloraTargets.cmake).
#
#   fbserver.sh start <dir>  stop a server left from <dir>, build <dir>/root
#                            and <dir>/lock afresh, start the server and write
#                            <dir>/server.env (mode 0600) for the tests
#   fbserver.sh stop <dir>   stop the server started from <dir>; nothing
#                            running is not an error
#
# Extra configuration (for plug-ins such as the key holder):
#   <dir>/firebird.conf.d/*.conf     appended to firebird.conf
#   <dir>/plugins.conf.d/*.conf      appended to plugins.conf
#   <dir>/plugins/*                  copied into <dir>/root/plugins/, so that
#                                    "Module = $(this)/plugins/<name>" works
#   QUILLORA_FB_SERVER_EXTRA_CONF    lines appended to firebird.conf
#   QUILLORA_FB_SERVER_PLUGINS_CONF  file used instead of the generated
#                                    plugins.conf (the snippets still follow)
#   QUILLORA_TEST_SYSDBA_PASSWORD    SYSDBA password (default: random)
#
# The system's Firebird configuration is not used or changed. The packaged
# binaries still append to /var/log/firebird/firebird3.0.log.
set -euo pipefail

readonly FB_DIST=/usr/lib/x86_64-linux-gnu/firebird/3.0
readonly FBGUARD=/usr/sbin/fbguard
readonly FBSERVER=/usr/sbin/firebird
# fbguard's start-up mutex; its directory is compiled in.
readonly GUARD_MUTEX=/run/firebird3.0/fb_guard

die() {
  echo "fbserver.sh: $*" >&2
  exit 1
}

usage() {
  echo "usage: fbserver.sh start|stop <dir>" >&2
  exit 2
}

[[ $# -eq 2 ]] || usage
action=$1
[[ $action == start || $action == stop ]] || usage
dir=$(realpath -m -- "$2")
root=$dir/root
lock=$dir/lock
pidfile=$lock/fbguard.pid
envfile=$dir/server.env

if [[ $action == start ]]; then mkdir -p "$dir"; fi
# Serialises start and stop on the same <dir>; the daemon must not inherit it.
if [[ -d $dir ]]; then
  exec 9>"$dir/fbserver.lock"
  flock -w 60 9 || die "another start or stop on $dir does not finish"
fi

# True while pid runs (a zombie counts as gone).
alive() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  [[ ${stat%% *} != Z ]]
}

# Pids of the guardian and server processes that run with our lock dir,
# found through their environment so that pid reuse and lost pid files do
# not matter.
ours() {
  local p comm
  for p in /proc/[0-9]*; do
    { read -r comm <"$p/comm"; } 2>/dev/null || continue
    if [[ $comm == fbguard || $comm == firebird ]] &&
      grep -qzxF "FIREBIRD_LOCK=$lock" "$p/environ" 2>/dev/null &&
      alive "${p#/proc/}"; then
      echo "${p#/proc/}"
    fi
  done
}

# Waits up to $1 tenths of a second for the pids $2... to go.
wait_gone() {
  local tenths=$1 p left
  shift
  while ((tenths-- > 0)); do
    left=0
    for p in "$@"; do
      if alive "$p"; then left=1; fi
    done
    ((left)) || return 0
    sleep 0.1
  done
  return 1
}

stop_server() {
  local guards=() servers=() p comm
  for p in $(ours); do
    { read -r comm <"/proc/$p/comm"; } 2>/dev/null || continue
    if [[ $comm == fbguard ]]; then guards+=("$p"); else servers+=("$p"); fi
  done
  if ((${#guards[@]})); then
    # The guardian stops its server; stopping the server first would only
    # make the guardian start it again.
    kill -TERM "${guards[@]}" 2>/dev/null || true
    wait_gone 50 "${guards[@]}" "${servers[@]}" || true
  fi
  for p in $(ours); do
    echo "fbserver.sh: process $p outlived its guardian, terminating it" >&2
    kill -TERM "$p" 2>/dev/null || true
    wait_gone 20 "$p" || kill -KILL "$p" 2>/dev/null || true
  done
  local rest
  mapfile -t rest < <(ours)
  ((${#rest[@]} == 0)) || wait_gone 20 "${rest[@]}" || die "processes ${rest[*]} do not stop"
  rm -f "$pidfile" "$envfile"
}

need() {
  [[ -e $1 ]] || die "missing $1 (install the Debian package $2)"
}

port_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

pick_port() {
  local start=$((20000 + RANDOM % 20001)) i p
  for ((i = 0; i < 20001; i++)); do
    p=$((20000 + (start - 20000 + i) % 20001))
    if port_free "$p"; then
      echo "$p"
      return 0
    fi
  done
  die "no free port in 20000-40000"
}

random_password() {
  local pw=""
  while ((${#pw} < 16)); do
    pw+=$(LC_ALL=C tr -dc 'A-Za-z0-9' < <(head -c 256 /dev/urandom))
  done
  echo "${pw:0:16}"
}

write_firebird_conf() {
  local f
  {
    cat <<EOF
RemoteServicePort = $1
RemoteBindAddress = 127.0.0.1
SecurityDatabase = \$(this)/security3.fdb
AuthServer = Srp
AuthClient = Srp
UserManager = Srp
WireCrypt = Required
ServerMode = Super
EOF
    for f in "$dir"/firebird.conf.d/*.conf; do
      if [[ -f $f ]]; then cat "$f"; fi
    done
    if [[ -n ${QUILLORA_FB_SERVER_EXTRA_CONF:-} ]]; then
      printf '%s\n' "$QUILLORA_FB_SERVER_EXTRA_CONF"
    fi
  } >"$root/firebird.conf"
}

write_plugins_conf() {
  local f
  {
    if [[ -n ${QUILLORA_FB_SERVER_PLUGINS_CONF:-} ]]; then
      cat "$QUILLORA_FB_SERVER_PLUGINS_CONF"
    else
      echo "# Plug-ins of the test server; later entries come from $dir/plugins.conf.d/"
    fi
    for f in "$dir"/plugins.conf.d/*.conf; do
      if [[ -f $f ]]; then cat "$f"; fi
    done
  } >"$root/plugins.conf"
}

# Proves the security database, the password and wire encryption work.
login_works() {
  env FIREBIRD="$root" FIREBIRD_LOCK="$lock" ISC_USER=SYSDBA ISC_PASSWORD="$password" \
    timeout 10 fbsvcmgr "127.0.0.1/$1:service_mgr" info_server_version
}

# Waits up to 10 s for the server to listen on port $1 (fbguard returns
# once it runs, which is usually already the case).
wait_listening() {
  local tenths=100 pid
  while ((tenths-- > 0)); do
    pid=$(cat "$pidfile" 2>/dev/null || true)
    if [[ -n $pid ]] && alive "$pid" && ! port_free "$1"; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

start_server() {
  need "$FBGUARD" firebird3.0-server
  need "$FBSERVER" firebird3.0-server
  need "$FB_DIST/plugins/libEngine12.so" firebird3.0-server-core
  need "$FB_DIST/plugins/libSrp.so" firebird3.0-server-core
  need "$FB_DIST/intl/libfbintl.so" firebird3.0-server-core
  need "$FB_DIST/intl/fbintl.conf" firebird3.0-server-core
  need "$FB_DIST/firebird.msg" firebird3.0-server-core
  command -v isql-fb >/dev/null || die "missing isql-fb (install the Debian package firebird3.0-utils)"
  command -v fbsvcmgr >/dev/null || die "missing fbsvcmgr (install the Debian package firebird3.0-utils)"

  stop_server
  rm -rf "$root" "$lock"
  mkdir -p "$root/intl" "$root/plugins" "$lock"

  if [[ -n ${QUILLORA_TEST_SYSDBA_PASSWORD:-} ]]; then
    password=$QUILLORA_TEST_SYSDBA_PASSWORD
    [[ $password != *[$'\n\r']* ]] || die "QUILLORA_TEST_SYSDBA_PASSWORD must be one line"
  else
    password=$(random_password)
  fi

  # Real copies: the engine rejects plug-ins reached through symlinks, and
  # fbintl.conf is a symlink into /etc.
  cp -L "$FB_DIST/firebird.msg" "$root/"
  cp -L "$FB_DIST/intl/libfbintl.so" "$FB_DIST/intl/fbintl.conf" "$root/intl/"
  if [[ -d $dir/plugins ]]; then
    cp -rL "$dir/plugins/." "$root/plugins/"
  fi
  echo "# No aliases: tests connect by path." >"$root/databases.conf"
  write_plugins_conf

  local port attempt out started
  port=$(pick_port)
  write_firebird_conf "$port"
  # Embedded, with the server stopped; the same conf names the security
  # database and the user manager.
  out=$(printf "create database '%s' page_size 16384;\ncreate user SYSDBA password '%s' using plugin Srp;\ncommit;\n" \
    "$root/security3.fdb" "${password//\'/\'\'}" |
    env FIREBIRD="$root" FIREBIRD_LOCK="$lock" isql-fb -q -bail -user SYSDBA 2>&1) ||
    die "creating the security database failed: $out"
  [[ -f $root/security3.fdb ]] || die "creating the security database failed: $out"

  local fbenv=(PATH=/usr/sbin:/usr/bin:/sbin:/bin FIREBIRD="$root" FIREBIRD_LOCK="$lock" FIREBIRD_TMP="$lock")
  # The server's clock zone and locale follow the tests'.
  if [[ -n ${TZ:-} ]]; then fbenv+=(TZ="$TZ"); fi
  if [[ -n ${LANG:-} ]]; then fbenv+=(LANG="$LANG"); fi

  for attempt in 1 2 3; do
    if ((attempt > 1)); then
      port=$(pick_port)
      write_firebird_conf "$port"
    fi
    local mutex_existed=0
    if [[ -e $GUARD_MUTEX ]]; then mutex_existed=1; fi
    if env -i "${fbenv[@]}" "$FBGUARD" -daemon -forever -pidfile "$pidfile" \
      </dev/null >"$lock/fbguard.out" 2>&1 9>&-; then
      started=1
    else
      started=0
    fi
    # Leave no mutex of ours behind: the packaged service, running as the
    # firebird user, could not open a root-owned one.
    if ((!mutex_existed)); then rm -f "$GUARD_MUTEX" 2>/dev/null || true; fi
    if ((started)); then break; fi

    # The server cannot bind a port taken since we picked it and never
    # reports ready; only that case is worth another port.
    out=$(cat "$lock/fbguard.out")
    stop_server
    if port_free "$port" || ((attempt == 3)); then
      die "$FBGUARD did not start the server on 127.0.0.1:$port: $out; see /var/log/firebird/firebird3.0.log"
    fi
    echo "fbserver.sh: port $port was taken meanwhile, trying another one" >&2
  done

  if ! wait_listening "$port"; then
    stop_server
    die "the server does not listen on 127.0.0.1:$port; see /var/log/firebird/firebird3.0.log"
  fi
  if ! out=$(login_works "$port" 2>&1); then
    stop_server
    die "the server on 127.0.0.1:$port refuses the SYSDBA login: $out"
  fi

  local tmp
  tmp=$(mktemp "$dir/server.env.XXXXXX")
  chmod 600 "$tmp"
  cat >"$tmp" <<EOF
QUILLORA_FB_HOST=127.0.0.1
QUILLORA_FB_PORT=$port
QUILLORA_FB_PASSWORD=$password
QUILLORA_FB_ROOT=$root
QUILLORA_FB_LOCK=$lock
EOF
  mv -f "$tmp" "$envfile"
  echo "fbserver.sh: server on 127.0.0.1:$port, pid $(cat "$pidfile"), settings in $envfile"
}

case $action in
  start) start_server ;;
  stop) stop_server ;;
esac
