; Shows a charset logo on the C64 until SPACE is pressed, then gives the normal text
; screen back to BASIC. Runs with interrupts off and calls no ROM routine.
;
; The logo's data follows the code, from `data` on:
;   data+0     1000 screen codes                              -> $4800
;   data+1000  500 bytes of colour RAM, two cells a byte,
;              the lower-numbered cell in the low nybble      -> $3C00 and $D800
;   data+1500  the colours of $D021, $D022, $D023             -> $3FE8
;   data+1503  length of the character set in bytes, low byte first
;   data+1505  the characters in use, 8 bytes each            -> $4000
;
; Entry points: main (the SYS address) shows the logo, waits for SPACE and restores;
; show, poll and restore are the three steps on their own.

        * = $0801

; 10 SYS main
load    .word basicend, 10
        .byte $9e
        .text format("%d", main)
        .byte 0
basicend
        .word 0

src     = $fb                   ; zero-page pointers that BASIC leaves alone
dst     = $fd

colorram = $3c00                ; where the logo lives, as in the data file
registers = $3fe8
charset = $4000
screen  = $4800

setptr  .macro pointer, address
        lda #<\address
        sta \pointer
        lda #>\address
        sta \pointer+1
        .endm

main    jsr show
-       jsr poll
        bne -
        jmp restore

; Copies the logo into place and switches the VIC-II to it (VIC bank 1, multicolour
; text mode). Leaves interrupts off.
show    sei
        lda $d011               ; remember the screen as it was
        sta old011+1
        lda $d016
        sta old016+1
        lda $d018
        sta old018+1
        lda $d020
        sta old020+1
        lda $d021
        sta old021+1
        lda $d022
        sta old022+1
        lda $d023
        sta old023+1
        lda $dc00
        sta olddc00+1
        lda $dc02
        sta olddc02+1
        lda $dc03
        sta olddc03+1
        lda $dd02
        sta olddd02+1

        #setptr src, data
        #setptr dst, screen
        ldx #>1000
        lda #<1000
        jsr copy

        #setptr src, data+1000
        #setptr dst, colorram
unpack  ldy #0
        lda (src),y
        tax
        and #$0f
        sta (dst),y
        txa
        lsr a
        lsr a
        lsr a
        lsr a
        iny
        sta (dst),y
        inc src
        bne +
        inc src+1
+       lda dst
        clc
        adc #2
        sta dst
        bcc +
        inc dst+1
+       cmp #<registers
        bne unpack
        lda dst+1
        cmp #>registers
        bne unpack

        #setptr src, colorram
        #setptr dst, $d800
        ldx #>1000
        lda #<1000
        jsr copy

        ldx #charset-registers-1 ; the three colours, then zeros up to the charset
        lda #0
-       sta registers,x
        dex
        bpl -
        ldx #2
-       lda data+1500,x
        sta registers,x
        sta $d021,x
        dex
        bpl -
        lda registers
        sta $d020               ; the border in the background colour

        #setptr src, data+1505
        #setptr dst, charset
        ldx data+1504
        lda data+1503
        jsr copy

        lda #$1b                ; text mode, 25 rows, screen on
        sta $d011
        lda #$18                ; multicolour, 40 columns
        sta $d016
        lda #$20                ; screen at bank+$0800, characters at bank+$0000
        sta $d018
        lda $dd02
        ora #3
        sta $dd02
        lda $dd00
        and #$fc
        ora #2                  ; VIC bank 1: $4000-$7FFF
        sta $dd00

        lda #$ff                ; keyboard: port A drives the columns, port B reads rows
        sta $dc02
        lda #0
        sta $dc03
        lda #$7f                ; column 7 holds SPACE (row 4)
        sta $dc00
        rts

; A = 0 and Z set while SPACE is held down.
poll    lda $dc01
        and #$10
        rts

; Back to the text screen: VIC bank 0 and the registers found by show; interrupts on.
restore lda $dd00
        ora #3
        sta $dd00
olddd02 lda #0
        sta $dd02
olddc00 lda #0
        sta $dc00
olddc02 lda #0
        sta $dc02
olddc03 lda #0
        sta $dc03
old011  lda #0
        sta $d011
old016  lda #0
        sta $d016
old018  lda #0
        sta $d018
old020  lda #0
        sta $d020
old021  lda #0
        sta $d021
old022  lda #0
        sta $d022
old023  lda #0
        sta $d023
        cli
        rts

; Copies X pages and then A bytes from (src) to (dst).
copy    sta count
        ldy #0
        cpx #0
        beq tail
-       lda (src),y
        sta (dst),y
        iny
        bne -
        inc src+1
        inc dst+1
        dex
        bne -
tail    cpy count
        beq +
        lda (src),y
        sta (dst),y
        iny
        bne tail
+       rts

count   .byte 0

data
