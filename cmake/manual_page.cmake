# The manual page of this build: src/velmora.1.in with the paragraphs that
# name the build's IDNA standard and library (what -c does, its example
# and its failure message) filled in.
set(velmora_man_read [=[The domain, without the spaces and tabs at its ends (they are written
back as they stood), is read whole into UTF\-8 in the user's character
set: UTF\-8 itself is only checked, another set is converted with
.BR iconv (3).]=])
if(VELMORA_IDNA STREQUAL "libidn2")
  set(VELMORA_MAN_BUILD [=[This is the IDNA2008 build: with
.B \-c
it converts the domain by IDNA2008 with UTS\~#46 non-transitional
processing, using libidn2, as current browsers and registries do.
The same sources build with IDNA2003 by GNU Libidn, which maps some
characters to others
(\(lqstra\(sse.de\(rq\&
to
\(lqstrasse.de\(rq,
a domain someone else may own), and without IDNA support.]=])
  set(VELMORA_MAN_CONVERT [=[Convert the domain to its ASCII form by IDNA2008 ToASCII before writing it.
]=] "${velmora_man_read}" [=[

Then libidn2's
.BR idn2_to_ascii_8z (3)
converts it, with
.B IDN2_NONTRANSITIONAL
and
.BR IDN2_NFC_INPUT :
it keeps
\(lq\(ss\(rq\&
and final sigma, lower-cases ASCII labels and refuses an ACE
.RB ( xn\-\- )
label that is not valid Punycode or does not decode to a valid label.
A domain literal is written as given.
The display name and the local part are never converted.]=])
  set(VELMORA_MAN_EXAMPLE [=[.nf
$ velmora \-c \(aqjoerg@stra\(sse.de\(aq
<joerg@xn\-\-strae\-oqa.de>
.fi]=])
  set(VELMORA_MAN_CONVERSION_FAILURE [=[With
.BR \-c ,
libidn2 could not convert the domain;
.I code
and
.I text
are its own, for example
\(lqToASCII() failed (\-206): domain label longer than 63 characters\(rq.
A domain that the character set cannot read (invalid or cut-short bytes,
an unknown character set, a NUL that the conversion makes, or UTF\-8 that
is not strict) gives
\(lqToASCII() failed (\-102): could not convert string to UTF\-8\(rq.]=])
  set(VELMORA_MAN_SEE_ALSO [=[.BR idn2_to_ascii_8z (3),]=])
elseif(VELMORA_IDNA STREQUAL "libidn")
  set(VELMORA_MAN_BUILD [=[This is the IDNA2003 build: with
.B \-c
it converts the domain by IDNA2003, using GNU Libidn.
IDNA2003 maps some characters to others that IDNA2008, current browsers
and registries treat as different:
\(lqstra\(sse.de\(rq\&
becomes
\(lqstrasse.de\(rq,
a domain someone else may own, where the IDNA2008 build of the same
sources, on libidn2, writes
\(lqxn\-\-strae\-oqa.de\(rq.]=])
  set(VELMORA_MAN_CONVERT [=[Convert the domain to its ASCII form by IDNA2003 ToASCII before writing it.
]=] "${velmora_man_read}" [=[

Then GNU Libidn's
.BR idna_to_ascii_8z (3)
converts it, with no optional flags: ASCII labels keep their case and ACE
.RB ( xn\-\- )
labels pass through unchecked.
A domain literal is written as given.
The display name and the local part are never converted.]=])
  set(VELMORA_MAN_EXAMPLE [=[.nf
$ velmora \-c \(aqjoerg@b\(:ucher.example\(aq
<joerg@xn\-\-bcher\-kva.example>
.fi]=])
  set(VELMORA_MAN_CONVERSION_FAILURE [=[With
.BR \-c ,
GNU Libidn could not convert the domain;
.I code
and
.I text
are its own, for example
\(lqToASCII() failed (5): Output would be too large or too small\(rq\&
for a label longer than 63 characters.
A domain that the character set cannot read (invalid or cut-short bytes,
an unknown character set, a NUL that the conversion makes, or UTF\-8 that
is not strict) gives
\(lqToASCII() failed (9): Character encoding conversion error\(rq.]=])
  set(VELMORA_MAN_SEE_ALSO [=[.BR idna_to_ascii_8z (3),]=])
else()
  set(VELMORA_MAN_BUILD [=[This is the build without IDNA support: it needs the C library alone, and
.B \-c
converts nothing.
The same sources build with IDNA2008 by libidn2 and with IDNA2003 by GNU
Libidn.]=])
  set(VELMORA_MAN_CONVERT [=[Accepted, and converts nothing in this build: the domain is written as
given, held to rule 5.]=])
  set(VELMORA_MAN_EXAMPLE [=[.nf
$ velmora \-c \(aqjoerg@b\(:ucher.example\(aq
<joerg@b\(:ucher.example>
.fi]=])
  set(VELMORA_MAN_CONVERSION_FAILURE [=[Never written by this build, which converts nothing.]=])
  set(VELMORA_MAN_SEE_ALSO "")
endif()
string(JOIN "" VELMORA_MAN_CONVERT ${VELMORA_MAN_CONVERT})
configure_file(${PROJECT_SOURCE_DIR}/src/velmora.1.in ${PROJECT_BINARY_DIR}/velmora.1 @ONLY)
