/*
 * The Telnet protocol behind libtelnet's interface, for the Windows build
 * when Debian's archive does not serve libtelnet's source (build.sh says
 * which it used). Only what Z7config and its simulated modem use: data with
 * IAC doubling, option negotiation by the option table (RFC 1143 states,
 * without the queue bits), subnegotiations, and the terminal type (RFC 1091).
 * It compiles against the libtelnet.h of Debian's libtelnet-dev.
 */
#include <stdlib.h>
#include <string.h>

#undef environ /* MinGW's stdlib.h names a macro like a member of the event union */
#include <libtelnet.h>

enum { SB_LIMIT = 16384 };

enum option_state { Q_NO, Q_YES, Q_WANTNO, Q_WANTYES };

enum receive_state {
	R_DATA,     /* text */
	R_IAC,      /* after IAC */
	R_OPTION,   /* after IAC WILL, WONT, DO or DONT */
	R_SB_OPTION,/* after IAC SB */
	R_SB_DATA,  /* inside a subnegotiation */
	R_SB_IAC    /* IAC inside a subnegotiation */
};

struct telnet_t {
	const telnet_telopt_t *telopts;
	telnet_event_handler_t handler;
	void *user;
	enum receive_state state;
	unsigned char command;       /* the option command being received */
	unsigned char sb_option;
	unsigned char us[256];       /* enum option_state of our side per option */
	unsigned char him[256];      /* and of the peer's */
	size_t sb_size;
	char sb[SB_LIMIT + 1];       /* +1 for the end of a terminal type name */
};

static void emit(telnet_t *t, telnet_event_t *event)
{
	t->handler(t, event, t->user);
}

static void send_raw(telnet_t *t, const char *bytes, size_t size)
{
	telnet_event_t event;
	memset(&event, 0, sizeof event);
	event.type = TELNET_EV_SEND;
	event.data.buffer = bytes;
	event.data.size = size;
	emit(t, &event);
}

static void send_command(telnet_t *t, unsigned char command, unsigned char option)
{
	const char bytes[3] = {(char)TELNET_IAC, (char)command, (char)option};
	send_raw(t, bytes, sizeof bytes);
}

static void emit_data(telnet_t *t, const char *bytes, size_t size)
{
	telnet_event_t event;
	if (size == 0)
		return;
	memset(&event, 0, sizeof event);
	event.type = TELNET_EV_DATA;
	event.data.buffer = bytes;
	event.data.size = size;
	emit(t, &event);
}

static void emit_option(telnet_t *t, enum telnet_event_type_t type, unsigned char option)
{
	telnet_event_t event;
	memset(&event, 0, sizeof event);
	event.type = type;
	event.neg.telopt = option;
	emit(t, &event);
}

static void emit_error(telnet_t *t, telnet_error_t code, const char *message)
{
	telnet_event_t event;
	memset(&event, 0, sizeof event);
	event.type = TELNET_EV_ERROR;
	event.error.file = __FILE__;
	event.error.func = "telnet_recv";
	event.error.msg = message;
	event.error.errcode = code;
	emit(t, &event);
}

/* What the option table allows: our side (WILL) or the peer's (DO). */
static int allowed(const telnet_t *t, unsigned char option, int ours)
{
	const telnet_telopt_t *entry;
	for (entry = t->telopts; entry && entry->telopt >= 0; ++entry) {
		if (entry->telopt == option)
			return ours ? entry->us == TELNET_WILL : entry->him == TELNET_DO;
	}
	return 0;
}

/* The peer's WILL or WONT (ours = 0), DO or DONT (ours = 1). */
static void option_request(telnet_t *t, unsigned char option, int ours, int enable)
{
	unsigned char *state = ours ? &t->us[option] : &t->him[option];
	const unsigned char yes = ours ? TELNET_WILL : TELNET_DO;
	const unsigned char no = ours ? TELNET_WONT : TELNET_DONT;
	const enum telnet_event_type_t on = ours ? TELNET_EV_DO : TELNET_EV_WILL;
	const enum telnet_event_type_t off = ours ? TELNET_EV_DONT : TELNET_EV_WONT;

	if (enable) {
		switch (*state) {
		case Q_NO:
			if (allowed(t, option, ours)) {
				*state = Q_YES;
				send_command(t, yes, option);
				emit_option(t, on, option);
			} else {
				send_command(t, no, option);
			}
			break;
		case Q_WANTYES:
			*state = Q_YES;
			emit_option(t, on, option);
			break;
		case Q_WANTNO: /* an answer that contradicts ours */
			*state = Q_NO;
			break;
		default:
			break;
		}
	} else {
		switch (*state) {
		case Q_YES:
			*state = Q_NO;
			send_command(t, no, option);
			emit_option(t, off, option);
			break;
		case Q_WANTNO:
			*state = Q_NO;
			emit_option(t, off, option);
			break;
		case Q_WANTYES:
			*state = Q_NO;
			break;
		default:
			break;
		}
	}
}

static void subnegotiation_done(telnet_t *t)
{
	telnet_event_t event;
	memset(&event, 0, sizeof event);
	event.type = TELNET_EV_SUBNEGOTIATION;
	event.sub.telopt = t->sb_option;
	event.sub.buffer = t->sb;
	event.sub.size = t->sb_size;
	emit(t, &event);

	if (t->sb_option == TELNET_TELOPT_TTYPE && t->sb_size > 0) {
		memset(&event, 0, sizeof event);
		event.type = TELNET_EV_TTYPE;
		event.ttype.cmd = (unsigned char)t->sb[0];
		if (event.ttype.cmd == TELNET_TTYPE_IS) {
			t->sb[t->sb_size] = '\0';
			event.ttype.name = t->sb + 1;
		}
		emit(t, &event);
	}
}

telnet_t *telnet_init(const telnet_telopt_t *telopts, telnet_event_handler_t eh, unsigned char flags,
		void *user_data)
{
	telnet_t *t = calloc(1, sizeof *t);
	(void)flags;
	if (!t)
		return NULL;
	t->telopts = telopts;
	t->handler = eh;
	t->user = user_data;
	return t;
}

void telnet_free(telnet_t *telnet)
{
	free(telnet);
}

void telnet_recv(telnet_t *t, const char *buffer, size_t size)
{
	size_t start = 0; /* the first byte of text not yet handed on */
	size_t i;
	for (i = 0; i < size; ++i) {
		const unsigned char byte = (unsigned char)buffer[i];
		switch (t->state) {
		case R_DATA:
			if (byte == TELNET_IAC) {
				emit_data(t, buffer + start, i - start);
				t->state = R_IAC;
			}
			break;
		case R_IAC:
			start = i + 1;
			t->state = R_DATA;
			if (byte == TELNET_IAC) {
				start = i; /* a doubled IAC is one data byte */
			} else if (byte >= TELNET_WILL && byte <= TELNET_DONT) {
				t->command = byte;
				t->state = R_OPTION;
			} else if (byte == TELNET_SB) {
				t->state = R_SB_OPTION;
			} else {
				telnet_event_t event;
				memset(&event, 0, sizeof event);
				event.type = TELNET_EV_IAC;
				event.iac.cmd = byte;
				emit(t, &event);
			}
			break;
		case R_OPTION:
			start = i + 1;
			t->state = R_DATA;
			option_request(t, byte, t->command == TELNET_DO || t->command == TELNET_DONT,
					t->command == TELNET_WILL || t->command == TELNET_DO);
			break;
		case R_SB_OPTION:
			t->sb_option = byte;
			t->sb_size = 0;
			t->state = R_SB_DATA;
			break;
		case R_SB_DATA:
			if (byte == TELNET_IAC) {
				t->state = R_SB_IAC;
			} else if (t->sb_size < SB_LIMIT) {
				t->sb[t->sb_size++] = (char)byte;
			} else {
				t->state = R_DATA;
				start = i + 1;
				emit_error(t, TELNET_EOVERFLOW, "subnegotiation too long");
			}
			break;
		case R_SB_IAC:
			if (byte == TELNET_IAC && t->sb_size < SB_LIMIT) {
				t->sb[t->sb_size++] = (char)byte;
				t->state = R_SB_DATA;
			} else if (byte == TELNET_SE) {
				t->state = R_DATA;
				start = i + 1;
				subnegotiation_done(t);
			} else {
				/* Another command inside: the subnegotiation ends here and
				 * the command counts. */
				t->state = R_IAC;
				--i;
			}
			break;
		}
	}
	if (t->state == R_DATA)
		emit_data(t, buffer + start, size - start);
}

void telnet_iac(telnet_t *telnet, unsigned char cmd)
{
	const char bytes[2] = {(char)TELNET_IAC, (char)cmd};
	send_raw(telnet, bytes, sizeof bytes);
}

void telnet_negotiate(telnet_t *t, unsigned char cmd, unsigned char telopt)
{
	unsigned char *state = (cmd == TELNET_WILL || cmd == TELNET_WONT) ? &t->us[telopt] : &t->him[telopt];
	const int enable = cmd == TELNET_WILL || cmd == TELNET_DO;
	if (enable && *state == Q_NO) {
		*state = Q_WANTYES;
		send_command(t, cmd, telopt);
	} else if (!enable && *state == Q_YES) {
		*state = Q_WANTNO;
		send_command(t, cmd, telopt);
	}
}

void telnet_send(telnet_t *t, const char *buffer, size_t size)
{
	size_t start = 0;
	size_t i;
	for (i = 0; i < size; ++i) {
		if ((unsigned char)buffer[i] == TELNET_IAC) {
			/* the IAC goes out, then again as the start of the next run */
			send_raw(t, buffer + start, i - start + 1);
			start = i;
		}
	}
	if (start < size)
		send_raw(t, buffer + start, size - start);
}

static void send_ttype(telnet_t *t, unsigned char command, const char *name)
{
	const char begin[4] = {(char)TELNET_IAC, (char)TELNET_SB, (char)TELNET_TELOPT_TTYPE, (char)command};
	const char end[2] = {(char)TELNET_IAC, (char)TELNET_SE};
	send_raw(t, begin, sizeof begin);
	if (name)
		telnet_send(t, name, strlen(name));
	send_raw(t, end, sizeof end);
}

void telnet_ttype_send(telnet_t *telnet)
{
	send_ttype(telnet, TELNET_TTYPE_SEND, NULL);
}

void telnet_ttype_is(telnet_t *telnet, const char *ttype)
{
	send_ttype(telnet, TELNET_TTYPE_IS, ttype);
}
