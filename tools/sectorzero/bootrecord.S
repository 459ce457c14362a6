# The master boot record that SECTORZERO writes: a parameter block, the boot
# code, its texts and placeholders for what the disc's old sector 0 supplies
# (the partition name records, the disc signature and the partition table).
#
# The BIOS loads the sector to 0000:7C00 with the boot drive in DL. The code
# moves itself to 7A00 and, from that copy, loads the first sector of the
# active primary partition to 7C00 and starts it. It runs with the data,
# extra and stack segments at 0790, so the copy is at offset 0100 of them;
# the program is linked at 0100 accordingly. A ".org" that moves backwards
# fails the build, so every field below stays at its offset.

        .code16
        .text
        .globl  _start
_start:
        .byte   0xEB, start - _start - 2, 0x90  # jump over the parameter block
oem:    .ascii  "ZVX 1.0 "
        .word   512             # bytes per sector
        .byte   1               # sectors per cluster
        .word   1               # reserved sectors
        .byte   0               # FATs
        .word   0               # root entries
        .word   0               # sectors (16 bits)
        .byte   0xF0            # media
        .word   0               # sectors per FAT
spt:    .word   63              # sectors per track
heads:  .word   256             # heads
hidden: .long   0               # added to every partition start
        .long   0               # sectors (32 bits)
drive:  .byte   0x80            # BIOS drive
        .byte   0
        .byte   0x27            # extended boot signature
        .long   0               # serial number
        .ascii  "MASTERBOOT "
        .ascii  "MBR     "

        .org    62
start:
        cli
        movw    $0x0790, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movw    $0x0100, %sp
        sti
        cld
        movw    $0x7C00 - 0x7900, %si
        movw    $0x0100, %di
        movw    $256, %cx
        rep movsw
        ljmp    $0x0790, $relocated

relocated:
        movw    $booting, %si
        call    print

        # The first entry whose boot indicator has bit 7 set.
        movw    $table, %bx
        movw    $4, %cx
find:   testb   $0x80, (%bx)
        jnz     found
        addw    $16, %bx
        loop    find
        movw    $no_active, %si
        jmp     fail

found:  movl    8(%bx), %eax
        addl    hidden, %eax

        # Extended read of one sector to 07B0:0100, with the address packet
        # on the stack (SS = DS).
        pushl   $0
        pushl   %eax
        pushw   $0x07B0
        pushw   $0x0100
        pushw   $1
        pushw   $0x0010
        movw    %sp, %si
        movb    $0x42, %ah
        movb    drive, %dl
        int     $0x13
        leaw    16(%si), %sp    # drops the packet, keeps the carry
        jnc     loaded

        # Cylinder, head and sector from the parameter block's geometry.
        xorl    %edx, %edx
        movzwl  spt, %ecx
        divl    %ecx            # eax = track, edx = sector - 1
        movw    %dx, %cx
        incw    %cx
        xorl    %edx, %edx
        movzwl  heads, %ebx
        divl    %ebx            # eax = cylinder, edx = head
        cmpl    $1023, %eax
        ja      read_failed
        movb    %dl, %dh
        movb    %al, %ch
        shlb    $6, %ah
        orb     %ah, %cl
        movb    drive, %dl
        movw    $0x07B0, %bx
        movw    %bx, %es
        movw    $0x0100, %bx
        movw    $0x0201, %ax
        int     $0x13
        jnc     loaded
read_failed:
        movw    $read_error, %si
        jmp     fail

loaded: cmpw    $0xAA55, 0x7DFE - 0x7900
        movw    $no_signature, %si
        jne     fail
        movb    drive, %dl
        ljmp    $0x07B0, $0x0100

fail:   call    print
        movw    $press_key, %si
        call    print
        movb    $0x10, %ah
        int     $0x16
        int     $0x18
        int     $0x19

print:  lodsb
        testb   %al, %al
        jz      printed
        movb    $0x0E, %ah
        movw    $0x0007, %bx
        int     $0x10
        jmp     print
printed:
        ret

        .org    329
no_active:      .asciz  "SYS1462"
        .org    337
read_error:     .asciz  "SYS1463"
        .org    345
no_signature:   .asciz  "SYS1464"
        .org    353
press_key:      .asciz  ", press a key!\r\n"
        .org    370
booting:        .asciz  "Booting...\r\n"
        .org    383
        .fill   11, 1, 0
        .org    394             # four partition name records
        .rept   4
        .byte   0
        .ascii  "        "
        .endr
        .org    430
        .fill   16, 1, 0        # 440-445: the disc signature
        .org    446
table:  .rept   4               # the partition table
        .byte   0x7F
        .fill   15, 1, 0xFF
        .endr
        .org    510
        .byte   0x55, 0xAA
