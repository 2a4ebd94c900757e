# Serving a generated site on loopback for the shell benchmarks (sourced):
# site_work_dir makes $WORK (world-readable, as nginx workers read the site
# as another user), free_port prints an unused port, start_nginx ROOT PORT
# serves ROOT on 127.0.0.1:PORT with its access log in $WORK/access.log,
# and stop_nginx stops it again. The caller's EXIT trap calls stop_nginx.
# precompress_site ROOT keeps each page only gzipped, as many servers keep
# theirs (a million pages then take about a third of the room); start_nginx
# ROOT PORT precompressed serves such a site, gzipped to clients that take it
# and unpacked to the rest. start_nginx ROOT PORT no-etags serves without
# ETags: a generated site's files share modification times and sizes, so
# nginx gives many of them the same ETag, and a crawler that skips content
# it has seen by its ETag (wget2) then leaves pages unread. start_nginx ROOT
# PORT closes=REGEX closes the connection of every request whose path
# matches REGEX without an answer, as a server that gives no answer does.

NGINX_PID=""

site_work_dir() {
  WORK="$(mktemp -d)"
  chmod 755 "$WORK"
}

stop_nginx() {
  if [ -n "$NGINX_PID" ]; then
    kill "$NGINX_PID" 2>/dev/null || true
    wait "$NGINX_PID" 2>/dev/null || true
    NGINX_PID=""
  fi
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

precompress_site() {  # root
  # nginx's index module looks for index.html itself, so each page leaves an
  # empty file of its name beside its .gz, which takes no block of the disk.
  find "$1" -name '*.html' -print0 | xargs -0 -P "$(nproc)" -n 2000 gzip -k -n -6
  find "$1" -name '*.html' -print0 | xargs -0 -P "$(nproc)" -n 2000 truncate -s 0
}

start_nginx() {  # root port [precompressed] [no-etags]
  local root="$1" port="$2" conf="$WORK/nginx.conf" static="" closes="" option
  for option in "${@:3}"; do
    case "$option" in
      precompressed) static+="gzip_static always; gunzip on; " ;;
      no-etags) static+="etag off; " ;;
      closes=*) closes="location ~ ${option#closes=} { return 444; } " ;;
      *) echo "start_nginx: unknown option $option." >&2; exit 1 ;;
    esac
  done
  cat >"$conf" <<CONF
daemon off;
worker_processes 2;
pid $WORK/nginx.pid;
error_log $WORK/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log $WORK/access.log;
  types { text/html html; text/css css; image/png png; application/xml xml; text/plain txt; }
  default_type application/octet-stream;
  client_body_temp_path $WORK/tmp; proxy_temp_path $WORK/tmp; fastcgi_temp_path $WORK/tmp;
  uwsgi_temp_path $WORK/tmp; scgi_temp_path $WORK/tmp;
  $static
  server { listen 127.0.0.1:$port; root $root; index index.html; $closes}
}
CONF
  mkdir -p "$WORK/tmp"
  nginx -c "$conf" -p "$WORK" &
  NGINX_PID=$!
  for _ in $(seq 1 100); do
    curl -s -o /dev/null "http://127.0.0.1:$port/" && return 0
    sleep 0.05
  done
  echo "nginx did not start; see $WORK/nginx-error.log." >&2
  exit 1
}
