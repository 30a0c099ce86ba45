; Snare made on another machine
[General]
Version=Boomforge v1.0
Comment=Caisse claire à la française – 5 € ‰ „Zoë“ ÿ
Author=Zoë Ærø
Tuning=-1.50
Stretch=85.0
Filter=1
HighPass=0
FilterEnv=0,100 20000,60 44100,0 

[Tone]
On=1
Level=150
F1=E3
F2=98.5
Droop=12
Phase=90
Envelope=0,100 900,45 6000,0 

[Noise]
On=1
Level=120
Slope=-40
Envelope=0,100 2000,25 9000,0 

[Overtones]
On=1
Level=90
F1=330
Wave1=1
Track1=1
F2=450
Wave2=3
Track2=0
Filter=1
Method=1
Param=35
Envelope1=0,100 1200,30 4000,0 
Envelope2=0,80 800,20 3000,0 

[NoiseBand]
On=1
Level=100
F=1800
dF=30
Envelope=0,100 700,40 2500,0 

[NoiseBand2]
On=0
Level=64
F=5000
dF=70
Envelope=0,100 400,10 1500,0 

[Distortion]
On=1
Clipping=12
Bits=4
Rate=2
