// The branches the pre-update hooks insert into the HA peer's message handler script. Each
// goes before the script's own branch for the same message, so that it is the one taken. The
// handler runs with the message file as $1, the peer as $REMOTE_HOST and the HA tool as $HA_BIN.
#include "updt_hook_internal.h"

#include <sstream>

namespace updt::hook {

namespace {

// Checks the patch the peer names and answers with the verdict. The name comes from the peer:
// only a plain file of the root directory is taken (blanks that pad the field go), and it is
// always a quoted argument.
constexpr const char *kCheckPatch = R"sh(P_CHKREQ)
	logger -p user.err -t handle_ais "[check patch_new]"
	(
		msg="$1"
		req_pid=$(head -n 1 "$msg" | cut -b 9-16 | tr -d ' ')
		pat=$(head -n 1 "$msg" | cut -b 17-512)
		pat=${pat%"${pat##*[! ]}"}
		case "$req_pid" in '' | *[!0-9]*) req_pid=0 ;; esac
		name=${pat#/}
		case "$pat" in /*) ;; *) name= ;; esac
		case "$name" in '' | .* | *[!A-Za-z0-9@._-]*) pat= ;; *) pat="/$name" ;; esac
		res="/tmp/ha/.ha.patch.check.$$"
		printf 'P_CHKRES\n%s\n' "$req_pid" > "$res"
		check_patch() {
			ans=$(/usr/vels/bin/velswebapi --exec api=VELS.Core.Upgrade method=status)
			if [ "$(printf '%s' "$ans" | jq -r .data.allow_upgrade)" != "true" ]; then
				logger -p user.err -t handle_ais "upgrade is not allowed: $ans"
				case "$ans" in
				*"no enough volume space"*)
					logger -p user.err -t handle_ais "$(df -h)"
					return 2
					;;
				esac
				return 1
			fi
			/usr/vels/sbin/velsupgrade --check-pat "$1" || return 3
			return 0
		}
		ret=1
		if [ -n "$pat" ] && [ -f "$pat" ]; then
			size=$(stat -c %s -- "$pat")
			pv=$(sed -n 's/^productversion="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' /etc.defaults/VERSION)
			if [ "$pv" = "6.2.2" ]; then
				echo "$size" > "$res.size"
			else
				echo $((size / 2)) > "$res.size"
			fi
			# Renamed into /tmp: a link planted there is replaced, never written through.
			rm -f /tmp/server.pat.size
			mv -f -- "$res.size" /tmp/server.pat.size
			cur="$pat"
			check_patch "$cur"
			ret=$?
			if [ "$ret" -ne 0 ] && mv -f -- "$cur" "/run$cur"; then
				cur="/run$cur"
				check_patch "$cur"
				ret=$?
			fi
			rm -f /tmp/server.pat.size
			if [ "$ret" -ne 0 ]; then
				logger -p user.err -t handle_ais "patch check failed ($ret), removing $cur"
				rm -f -- "$cur"
			fi
		fi
		printf '%s' "$ret" >> "$res"
		crm_node --node="$REMOTE_HOST" --mesg="-fIlE-:$res"
		rm -f -- "$res" "$msg"
	) &
	;;)sh";

// Starts the upgrade of the passive side: through the HA tool where it knows how, else with
// the patch the active side sent.
constexpr const char *kStartPassive = R"sh(START   )
	logger -p user.err -t handle_ais "[upg start for passive_vxo]"
	(
		initctl stop pkg-velsha-upgrade-passive-prestart
		ver=$(sed -n 's/^version="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' /var/packages/Pairmont/INFO)
		build=${ver##*-}
		case "$build" in '' | *[!0-9]*) build=0 ;; esac
		if [ "$build" -gt 556 ]; then
			$HA_BIN --upg-start-passive
		else
			logger -p user.err -t handle_ais "upgrade passive by modified ais"
			rm -f /var/lib/ha/ha.upg
			echo 'role="passive"' > /var/lib/ha/ha.upg
			if grep -q '^is_hybrid="\{0,1\}true"\{0,1\}$' /tmp/.ha.conf; then
				pat=/upd@te_passv.pat
			else
				pat=/upd@te.pat
			fi
			pv=$(sed -n 's/^productversion="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' /etc.defaults/VERSION)
			if [ "$pv" = "6.2" ]; then
				rm -f /var/lib/ha/upg.passive.constraint
			fi
			if [ -f "$pat" ]; then
				$HA_BIN --upg-start-passive
			elif ! /usr/vels/sbin/velsupgrade --patch "/run$pat"; then
				$HA_BIN --unbind-local
			fi
		fi
	) &
	;;)sh";

// Waits for the patch and the local node in standby, then keeps the peer's busy mark away
// until the node is back online.
constexpr const char *kUpdtPre = R"sh(UPDT_PRE)
	logger -p user.err -t handle_ais "[UPDT_PRE]"
	(
		local_name=$($HA_BIN --local-name)
		until { [ -f /upd@te.pat ] || [ -f /upd@te_passv.pat ]; } &&
			crm status | grep -F -- "$local_name" | grep -q -i standby; do
			sleep 1
		done
		n=0
		while :; do
			if [ -e /tmp/ha/ha_remote_busy ]; then
				rm -f /tmp/ha/ha_remote_busy
			fi
			n=$((n + 1))
			if [ $((n % 10)) -eq 0 ] &&
				crm status | grep -F -- "$local_name" | grep -q -i online; then
				break
			fi
			sleep 1
		done
	) &
	;;)sh";

} // namespace

std::string SedInsertBefore(const std::string &pattern, const std::string &branch) {
    std::ostringstream out;
    out << '/' << pattern << "/i\\\n";
    std::istringstream lines(branch);
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
        if (!first)
            out << "\\\n";
        first = false;
        // sed reads a backslash in inserted text as an escape, and drops leading blanks.
        std::string escaped;
        for (char c : line) {
            if (c == '\\')
                escaped += '\\';
            escaped += c;
        }
        if (!escaped.empty() && (escaped[0] == ' ' || escaped[0] == '\t'))
            escaped.insert(0, "\\");
        out << escaped;
    }
    return out.str();
}

const char *BranchCheckPatch() {
    return kCheckPatch;
}
const char *BranchStartPassive() {
    return kStartPassive;
}
const char *BranchUpdtPre() {
    return kUpdtPre;
}

std::string SedCheckPatch() {
    return SedInsertBefore("P_CHKREQ)", kCheckPatch);
}
std::string SedStartPassive() {
    return SedInsertBefore("START   )", kStartPassive);
}
std::string SedUpdtPre() {
    return SedInsertBefore("STRUCT)", kUpdtPre);
}

} // namespace updt::hook
