# Draws the tool box's small placeholder icons (16 x 16 RGBA PNGs).
# Run: python3 make_icons.py <this folder>
import struct, zlib, sys, os
def png(path, px):
    raw=b''.join(b'\0'+bytes(sum((list(p) for p in row),[])) for row in px)
    def chunk(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d)&0xffffffff)
    open(path,'wb').write(b'\x89PNG\r\n\x1a\n'+chunk(b'IHDR',struct.pack('>IIBBBBB',16,16,8,6,0,0,0))+chunk(b'IDAT',zlib.compress(raw,9))+chunk(b'IEND',b''))
def canvas(): return [[(0,0,0,0)]*16 for _ in range(16)]
def tri(c, up, col):
    # arrow pointing up: filled triangle + stem
    for y in range(2,9):
        h=y-2
        for x in range(8-h-1,8+h+1):
            if 0<=x<16: c[y][x]=col
    for y in range(9,14):
        for x in range(6,10): c[y][x]=col
    if not up: c.reverse()
def transpose(c): return [list(r) for r in zip(*c)]
DARK=(40,40,40,255); BLUE=(30,90,200,255); GREEN=(40,140,60,255); GREY=(90,90,90,255)
out=sys.argv[1]
c=canvas(); tri(c,True,DARK); png(out+'/DETAIL1.png',c)
c=canvas(); tri(c,False,DARK); png(out+'/DETAIL3.png',c)
c=canvas(); tri(c,True,DARK); c=transpose(c); png(out+'/DETAIL4.png',c)
c=canvas(); tri(c,True,DARK); c=transpose(c); c=[list(reversed(r)) for r in c]; png(out+'/DETAIL2.png',c)
c=canvas()
for y in range(16):
    for x in range(16):
        r=((x-7.5)**2+(y-7.5)**2)**0.5
        if 4.5<=r<=6.5: c[y][x]=DARK
        if r<2: c[y][x]=DARK
png(out+'/NULL.png',c)
c=canvas(); tri(c,True,BLUE); png(out+'/nav_up_blue.png',c)
c=canvas(); tri(c,False,BLUE); png(out+'/nav_down_blue.png',c)
c=canvas()
for x in range(1,15):
    c[8][x]=GREEN; c[9][x]=GREEN
for y in range(3,14):
    c[y][7]=GREY; c[y][8]=GREY
png(out+'/horizon.png',c)
c=canvas()
for x in range(3,13): c[3][x]=GREY
for x in range(6,10): c[2][x]=GREY
for y in range(4,15):
    c[y][4]=GREY; c[y][11]=GREY
for x in range(4,12): c[14][x]=GREY
for y in range(6,13):
    c[y][6]=GREY; c[y][9]=GREY
png(out+'/garbage_empty.png',c)
